// The receive path of both programs: bytes arrive on the fake port in the input's chunks,
// DeviceLink::ComPort1RxChar reads them, the assembler cuts reply texts and each program's
// AnalysisPacket acts on them. CommandDone is checked after every reply, the models' state
// after the pass. The same bytes then go through the monitor's link again as one receive
// event, which must cut the same texts.
//
// The models are made once: making them (a hundred controls each) costs far more than a
// run. Every pass starts from the same state and frees what it left (finish()).
#include "protocol/frame.h"
#include "protocol/modulefacts.h"
#include "selftest/monitor.h"
#include "setup/setupmodel.h"
#include "tests/fuzz/chunks.h"
#include "tests/support/fakeserialport.h"

#include <QCoreApplication>

#include <array>
#include <memory>
#include <vector>

using namespace telvora;
using telvora::fuzz::Input;
using telvora::testing::FakeSerialPort;

namespace {

constexpr int kBound = PacketAssembler::kBound;

/// HexByteToStr2 of every byte, made once: the checks run after every reply.
const QString& hexText(quint8 byte)
{
    static const std::array<QString, 256> texts = [] {
        std::array<QString, 256> out;
        for (int b = 0; b < 256; ++b)
            out[b] = HexByteToStr2(static_cast<quint8>(b));
        return out;
    }();
    return texts[byte];
}

FUZZ_UNTRACED bool isStatusText(const QString& text)
{
    return text.isEmpty() || text == module::kStatusReady || text == module::kStatusError;
}

/// What a link hands to its dispatcher, and whether the program's dispatcher sees it.
struct Recorder {
    std::vector<QString> seen;
    bool recording = false;
    bool analysing = false;
};

FUZZ_UNTRACED void checkDispatched(const QString& text, const DeviceLink& link)
{
    FUZZ_CHECK(text.startsWith(QLatin1Char('*')) && text.size() <= kBound);
    FUZZ_CHECK(link.PacketBuffer().size() <= kBound);
}

// ---- the monitor ----

struct MonitorRig {
    FakeSerialPort* port;
    selftest::Monitor monitor;
    Recorder rec;
    QString address; ///< the monitor's address in this run

    MonitorRig() : port(new FakeSerialPort), monitor(std::unique_ptr<SerialPort>(port))
    {
        QString error;
        FUZZ_CHECK(monitor.link().open(QStringLiteral("fuzz"), 9600, &error));
        // Recording and putting every frame in words would double a run's cost: fuzz_recorder's part.
        monitor.link().setRecorder(nullptr);
        // Commands only clear CommandDone here; a refused write shows nothing and waits for nothing.
        port->setWriteError(QStringLiteral("not sent"));
        // One poll (it fails to send) puts the heartbeat on its first LED, so replies light it.
        monitor.Timer1Timer();
        FUZZ_CHECK(monitor.HeartbeatIndex() == 1);
        monitor.link().setDispatcher([this](const QString& text) { dispatch(text); });
        finish();
    }

    void start(int addressIndex, bool analysing)
    {
        monitor.ComboIDChange(addressIndex);
        address = monitor.address();
        clearDone();
        rec.recording = true;
        rec.analysing = analysing;
    }

    /// Back to the state every pass starts from. Also frees what the pass left behind, so
    /// that a run frees as much as it allocates and libFuzzer sees no leak to look for.
    void finish()
    {
        rec.recording = false;
        port->feed("*\r"); // the assembler's state after any frame: closed, "*" held
        monitor.FormCreate();
        rec.seen.clear();
    }

    void clearDone()
    {
        if (monitor.CommandDone() != 0)
            monitor.ReadSystemStatus();
        FUZZ_CHECK(monitor.CommandDone() == 0);
    }

    FUZZ_UNTRACED void dispatch(const QString& text)
    {
        if (!rec.recording)
            return;
        checkDispatched(text, monitor.link());
        rec.seen.push_back(text);
        if (!rec.analysing)
            return;
        clearDone();
        monitor.AnalysisPacket(text);
        // Only a reply the check accepts counts as the answer, and each one does. A text
        // without the reply marks ("*", ":E", ",", "=" at their places) cannot pass the check
        // (fuzz_assembler holds the check to that), which spares most texts a second cut.
        const bool marked = text.size() >= 10 && text[3] == QLatin1Char(':') && text[4] == QLatin1Char('E') &&
                            text[6] == QLatin1Char(',') && text[9] == QLatin1Char('=');
        if (monitor.CommandDone() == 1 || marked)
            FUZZ_CHECK(monitor.CommandDone() == (isMonitorReply(text, address) ? 1 : 0));
    }

    FUZZ_UNTRACED void checkState() const
    {
        const selftest::MonitorForm& form = monitor.form();
        // The line controls show the panel's records.
        for (int k = 1; k <= selftest::kLineCount; ++k) {
            const selftest::LineRecord& r = form.panel().line(k);
            FUZZ_CHECK(form.led(k).colour() == r.colour && form.led(k).enabled() == r.ledEnabled);
            FUZZ_CHECK(form.out(k).enabled() == r.output);
            FUZZ_CHECK(r.OutputLow <= 1);
        }
        FUZZ_CHECK(isStatusText(form.StatusDisplay().text()));
        const QString& name = form.BiosNameDisplay().text();
        const QString& version = form.BiosVersionDisplay().text();
        FUZZ_CHECK((name.isEmpty() && version.isEmpty()) || (name.size() == 13 && version.size() == 5));
        FUZZ_CHECK(monitor.HeartbeatIndex() == 1);
    }
};

// ---- the setup tool ----

struct SetupRig {
    FakeSerialPort* port;
    setup::SetupModel model;
    Recorder rec;

    SetupRig() : port(new FakeSerialPort), model(std::unique_ptr<SerialPort>(port))
    {
        port->setWriteError(QStringLiteral("not sent"));
        model.link().setRecorder(nullptr); // fuzz_recorder's part, as for the monitor
        model.link().setDispatcher([this](const QString& text) { dispatch(text); });
        finish();
    }

    void start()
    {
        clearDone();
        rec.recording = true;
        rec.analysing = true;
    }

    void finish()
    {
        rec.recording = false;
        port->feed("*\r");
        // Close blanks the boxes and captions; the port is opened again at once.
        model.ClosePortClick();
        QString error;
        FUZZ_CHECK(model.link().open(QStringLiteral("fuzz"), module::kSetupLineRate, &error));
        model.FormCreate();
        rec.seen.clear();
    }

    void clearDone()
    {
        if (model.CommandDone() != 0)
            model.SaveIDCode(QStringLiteral("01"));
        FUZZ_CHECK(model.CommandDone() == 0);
    }

    FUZZ_UNTRACED void dispatch(const QString& text)
    {
        if (!rec.recording)
            return;
        checkDispatched(text, model.link());
        rec.seen.push_back(text);
        if (!rec.analysing)
            return;
        clearDone();
        model.AnalysisPacket(text);
        // Only a reply the check accepts can count as the answer; a BIOS reply always does.
        const bool accepted = isSetupReply(text);
        FUZZ_CHECK(model.CommandDone() == 0 || accepted);
        if (accepted && text.size() == module::biosReplyLength(kSetupOpWidth))
            FUZZ_CHECK(model.CommandDone() == 1 && model.StatusConnect().text() == module::kConnectOk);
    }

    FUZZ_UNTRACED void checkState()
    {
        for (const setup::ByteFamily& f : setup::byteFamilies()) {
            // A box holding a byte holds the byte of the flags, and each caption names its flag.
            const QString& box = model.box(f).text();
            if (box.size() == 2)
                FUZZ_CHECK(box == hexText(model.bits().pack(f.group, f.port)));
            for (int bit = 0; bit < setup::kBitCount; ++bit) {
                const quint8 flag = model.bits().flag(f.group, f.port, bit);
                FUZZ_CHECK(flag <= 1);
                const QString& caption = model.bitButton(f, bit).text();
                FUZZ_CHECK(caption.isEmpty() || caption == setup::bitCaption(f.group, flag));
            }
        }
        const QString& id = model.IDDisplay().text();
        FUZZ_CHECK(id.isEmpty() || id == hexText(HexStr2ToByte(id)));
        const int baud = model.ComboBaud().itemIndex();
        FUZZ_CHECK(baud >= -1 && baud < int(module::kBitRates.size()));
        FUZZ_CHECK(isStatusText(model.StatusDisplay().text()));
    }
};

struct Rigs {
    MonitorRig monitor;
    SetupRig setup;
};

Rigs* rigs = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    rigs = new Rigs;
    return 0;
}

extern "C" FUZZ_UNTRACED int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::vector<QString> chunked;
    MonitorRig& m = rigs->monitor;
    SetupRig& s = rigs->setup;
    const Input in = Input::parse(data, size);

    // Both programs, the bytes in the input's chunks.
    m.start(in.addressIndex, true);
    s.start();
    in.forEachChunk([&](const QByteArray& chunk) {
        m.port->feed(chunk);
        FUZZ_CHECK(m.monitor.link().PacketBuffer().size() <= kBound);
        s.port->feed(chunk);
        FUZZ_CHECK(s.model.link().PacketBuffer().size() <= kBound);
    });
    // The state as the replies left it; a check after every reply would cost more than the replies.
    m.checkState();
    s.checkState();
    // Both links cut the same texts from the same bytes.
    FUZZ_CHECK(m.rec.seen == s.rec.seen);
    chunked.swap(m.rec.seen);
    m.finish();
    s.finish();

    // How the bytes were split must not matter.
    m.start(in.addressIndex, false);
    m.port->feed(in.stream);
    FUZZ_CHECK(m.rec.seen == chunked);
    m.finish();
    chunked.clear();
    return 0;
}
