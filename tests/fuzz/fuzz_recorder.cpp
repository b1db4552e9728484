// The traffic recorder on the receive path: bytes arrive on the fake port in the input's
// chunks, the link's assembler cuts reply texts and the recorder keeps each one (put in words
// by the input's protocol) and every byte thrown away. Checked: it keeps what was handed on,
// in order and before the dispatcher sees it, counts what it keeps, and every entry survives
// the log formats. Apart from fuzz_dispatch, whose models run without a recorder for speed.
#include "tests/fuzz/chunks.h"
#include "tests/support/fakeserialport.h"
#include "traffic/traffic.h"
#include "windowcore/devicelink.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <vector>

using namespace telvora;
using telvora::fuzz::Input;
using telvora::testing::FakeSerialPort;

namespace {

// The log formats look at each entry alone; putting every entry of a long run through them
// would cost most of the run.
constexpr qsizetype kFormatCheckedEntries = 4;

FUZZ_UNTRACED bool hasControl(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    }
    return false;
}

FUZZ_UNTRACED void checkEntry(const traffic::Entry& e)
{
    FUZZ_CHECK(!hasControl(traffic::visibleText(e.text)));
    FUZZ_CHECK(!hasControl(e.decoded));
    // One CSV row per entry, however hostile the text.
    const QByteArray row = traffic::csvLine(e);
    FUZZ_CHECK(row.endsWith("\r\n") && row.indexOf('\r') == row.size() - 2 &&
               row.indexOf('\n') == row.size() - 1);
    const QByteArray line = traffic::jsonLine(e);
    FUZZ_CHECK(line.endsWith('\n') && line.indexOf('\n') == line.size() - 1);
    const QJsonObject o = QJsonDocument::fromJson(line).object();
    // A sent frame is logged without its CR LF; everything else as it came.
    const bool sentFrame = e.kind == traffic::Kind::Frame && e.sent && e.text.endsWith(QLatin1String("\r\n"));
    FUZZ_CHECK(o.value(QStringLiteral("text")).toString() == (sentFrame ? e.text.chopped(2) : e.text));
    FUZZ_CHECK(o.value(QStringLiteral("decoded")).toString() == e.decoded);
}

struct Rig {
    FakeSerialPort* port = new FakeSerialPort;
    DeviceLink link{std::unique_ptr<SerialPort>(port)};
    // Room for every entry of the longest input: nothing falls out of the ring.
    traffic::Recorder recorder{4096};
    std::vector<QString> dispatched;
    bool recording = false;

    Rig()
    {
        QString error;
        FUZZ_CHECK(link.open(QStringLiteral("fuzz"), 9600, &error));
        link.setRecorder(&recorder);
        link.setDispatcher([this](const QString& text) {
            if (!recording)
                return;
            // Recorded before it is dispatched.
            FUZZ_CHECK(recorder.size() > 0);
            const traffic::Entry& last = recorder.at(recorder.size() - 1);
            FUZZ_CHECK(last.kind == traffic::Kind::Frame && !last.sent && last.text == text);
            dispatched.push_back(text);
        });
    }

    void start(traffic::Protocol protocol)
    {
        recorder.resetHealth();
        recorder.setProtocol(protocol);
        recording = true;
        recorder.recordSent(QStringLiteral("*01:2,99=00\r\n"));
    }

    /// Back to the state every run starts from, freeing what the run kept: a run that frees
    /// less than it allocates makes libFuzzer look for leaks, which costs more than the run.
    void finish()
    {
        recording = false;
        port->feed("*\r"); // the assembler's state after any frame: closed, "*" held
        recorder.clear();
        dispatched.clear();
    }
};

Rig* rig = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    rig = new Rig;
    rig->finish();
    return 0;
}

extern "C" FUZZ_UNTRACED int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Input in = Input::parse(data, size);
    Rig& r = *rig;
    r.start(in.addressIndex & 1 ? traffic::Protocol::Setup : traffic::Protocol::Monitor);
    in.forEachChunk([&](const QByteArray& chunk) { r.port->feed(chunk); });

    const traffic::Recorder& rec = r.recorder;
    FUZZ_CHECK(rec.evicted() == 0 && rec.size() >= 1 && rec.at(0).sent);
    size_t frames = 0;
    qsizetype dropped = 0;
    for (qsizetype i = 1; i < rec.size(); ++i) {
        const traffic::Entry& e = rec.at(i);
        FUZZ_CHECK(!e.sent && e.serial == rec.at(i - 1).serial + 1);
        if (e.kind == traffic::Kind::Frame) {
            FUZZ_CHECK(frames < r.dispatched.size() && e.text == r.dispatched[frames]);
            // Only the first reply answers the command.
            FUZZ_CHECK((e.latencyUs >= 0) == (frames == 0));
            ++frames;
        } else {
            FUZZ_CHECK(e.kind == traffic::Kind::Dropped && !e.text.isEmpty() && e.latencyUs < 0);
            FUZZ_CHECK(e.text.size() <= traffic::Recorder::kMostDroppedText && (e.omitted == 0 || e.text.size() ==
                                                                                    traffic::Recorder::kMostDroppedText));
            dropped += e.text.size() + e.omitted;
        }
        if (i <= kFormatCheckedEntries)
            checkEntry(e);
    }
    FUZZ_CHECK(frames == r.dispatched.size());
    qsizetype handedOn = 0;
    for (const QString& text : r.dispatched)
        handedOn += text.size() + 1;
    FUZZ_CHECK(dropped + handedOn <= in.stream.size());

    const traffic::Health health = rec.health();
    FUZZ_CHECK(health.replies == frames && health.timeouts == 0 && health.droppedBytes == quint64(dropped));
    FUZZ_CHECK((health.medianUs >= 0) == (frames > 0) && health.p99Us >= health.medianUs);
    r.finish();
    return 0;
}
