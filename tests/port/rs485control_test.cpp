// The direction of an RS485 line: the calls each mode makes, seen through a fake, and a
// pseudo-terminal (no RS485 mode, no modem lines) refused by the real calls.
#include "port/rs485control.h"
#include "port/systemserialport.h"
#include "sim/pseudoterminal.h"
#include "tests/support/waitfor.h"

#include <QHash>

#include <gtest/gtest.h>

using namespace telvora;

namespace {

/// Records each call as a short text; a call named in `failing` fails with its errno.
class FakeLineCalls final : public LineCalls {
public:
    int getRs485(int, serial_rs485* s) override
    {
        *s = driver;
        return record(QStringLiteral("get"));
    }
    int setRs485(int, const serial_rs485& s) override
    {
        const int rc = record(QStringLiteral("set flags=%1 before=%2 after=%3")
                                  .arg(s.flags, 0, 16)
                                  .arg(s.delay_rts_before_send)
                                  .arg(s.delay_rts_after_send));
        if (rc == 0)
            driver = s;
        return rc;
    }
    int setRts(int, bool high) override { return record(QStringLiteral("rts %1").arg(int(high))); }
    int write(int, const QByteArray& data) override
    {
        return record(QStringLiteral("write %1").arg(data.size()));
    }
    int drain(int) override { return record(QStringLiteral("drain")); }
    void pauseMs(int ms) override { record(QStringLiteral("pause %1").arg(ms)); }

    int record(const QString& call)
    {
        calls << call;
        const QString name = call.section(QLatin1Char(' '), 0, 0);
        return failing.contains(name) ? failing.value(name) : 0;
    }

    QStringList calls;
    QHash<QString, int> failing;
    /// What the driver holds: RS485 off, its bus termination on (a flag ours must keep).
    serial_rs485 driver{SER_RS485_TERMINATE_BUS, 5, 6, {}};
};

LineSettings settingsOf(Rs485Mode mode, const char* config = "")
{
    LineSettings s;
    s.rs485 = mode;
    QString error;
    EXPECT_TRUE(parseRs485Config(QString::fromLatin1(config), &s.config, &error)) << error.toStdString();
    return s;
}

} // namespace

TEST(DirectionControl, EachModeMakesItsCallsInOrder)
{
    struct Case {
        const char* name;
        Rs485Mode mode;
        const char* config;
        const char* start;  // calls of start(), joined by "; "
        const char* write;  // of one write
        const char* finish; // of finish()
    };
    // Flags: 1 enabled, 2 RTS on send, 4 RTS after send, 0x10 receive during send, 0x20 termination.
    const Case cases[] = {
        {"off leaves the line alone", Rs485Mode::Off, "", "", "", ""},
        {"kernel: read, set ours, put the driver's back", Rs485Mode::Kernel, "",
         "get; set flags=23 before=0 after=0", "", "set flags=20 before=5 after=6"},
        {"kernel with levels and delays", Rs485Mode::Kernel,
         "RTS_ON_SEND=0,RTS_AFTER_SEND=1,RTS_DELAY_BEFORE_SEND=2,RTS_DELAY_AFTER_SEND=3,RX_DURING_TX=1",
         "get; set flags=35 before=2 after=3", "", "set flags=20 before=5 after=6"},
        {"rts: receive, then up, write, drain, down", Rs485Mode::Rts, "", "rts 0",
         "rts 1; write 13; drain; rts 0", ""},
        {"rts with delays and inverted levels", Rs485Mode::Rts,
         "RTS_ON_SEND=0,RTS_AFTER_SEND=1,RTS_DELAY_BEFORE_SEND=2,RTS_DELAY_AFTER_SEND=3", "rts 1",
         "rts 0; pause 2; write 13; drain; pause 3; rts 1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLineCalls calls;
        DirectionControl direction(calls);
        QString error;
        ASSERT_TRUE(direction.start(7, settingsOf(c.mode, c.config), QStringLiteral("ttyAMA0"), &error))
            << error.toStdString();
        EXPECT_EQ(calls.calls.join(QLatin1String("; ")).toStdString(), c.start);
        calls.calls.clear();
        EXPECT_EQ(direction.handlesWrites(), c.mode == Rs485Mode::Rts);
        if (direction.handlesWrites()) {
            EXPECT_EQ(direction.write("*01:0,00=00\r\n"), 0);
        }
        EXPECT_EQ(calls.calls.join(QLatin1String("; ")).toStdString(), c.write);
        calls.calls.clear();
        direction.finish();
        direction.finish(); // twice puts back once
        EXPECT_EQ(calls.calls.join(QLatin1String("; ")).toStdString(), c.finish);
    }
}

TEST(DirectionControl, FailuresRefuseOrStillFreeTheLine)
{
    struct Case {
        const char* name;
        Rs485Mode mode;
        const char* failingCall;
        int code;
        const char* error; // start()'s refusal; empty: it starts
        const char* calls; // every call, a write included when it started
    };
    const Case cases[] = {
        {"no RS485 mode", Rs485Mode::Kernel, "get", ENOTTY,
         "ttyUSB0's driver has no RS485 mode; USB adapters usually switch direction by themselves: leave "
         "rs485 off",
         "get"},
        {"settings the driver refuses", Rs485Mode::Kernel, "set", EINVAL,
         "ttyUSB0's driver refused these RS485 settings", "get; set flags=23 before=0 after=0"},
        {"no RTS line", Rs485Mode::Rts, "rts", ENOTTY, "ttyUSB0 has no RTS line this program can switch",
         "rts 0"},
        {"a failed write still takes RTS down", Rs485Mode::Rts, "write", EIO, "",
         "rts 0; rts 1; write 13; rts 0"},
        {"a failed drain still takes RTS down", Rs485Mode::Rts, "drain", EIO, "",
         "rts 0; rts 1; write 13; drain; rts 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLineCalls calls;
        calls.failing.insert(QLatin1String(c.failingCall), c.code);
        DirectionControl direction(calls);
        QString error;
        const bool started = direction.start(7, settingsOf(c.mode), QStringLiteral("ttyUSB0"), &error);
        EXPECT_EQ(started, !*c.error);
        EXPECT_EQ(error.left(int(strlen(c.error))).toStdString(), c.error);
        if (started) {
            EXPECT_EQ(direction.write("*01:0,00=00\r\n"), c.code);
        }
        direction.finish(); // a refused start left nothing to put back
        EXPECT_EQ(calls.calls.join(QLatin1String("; ")).toStdString(), c.calls);
    }
}

// The port applies the settings on its own descriptor: set after open, put back at close and
// when the far end goes away, before the descriptor is gone.
TEST(SystemSerialPortDirection, KernelModeIsPutBackAtCloseAndAfterALostPort)
{
    for (const bool lose : {false, true}) {
        SCOPED_TRACE(lose ? "lost" : "closed");
        sim::PseudoTerminal pty;
        ASSERT_TRUE(pty.open());
        FakeLineCalls calls;
        SystemSerialPort port;
        port.setLineCalls(calls);
        port.setLineSettings(settingsOf(Rs485Mode::Kernel));
        QString error;
        ASSERT_TRUE(port.open(pty.slavePath(), 9600, &error)) << error.toStdString();
        EXPECT_EQ(calls.calls, QStringList({"get", "set flags=23 before=0 after=0"}));
        // What the doctor reads of the driver while ours are set.
        EXPECT_EQ(
            port.driverReport().toStdString(),
            "RS485 mode on (RTS_ON_SEND=1,RTS_AFTER_SEND=0,RTS_DELAY_BEFORE_SEND=0,RTS_DELAY_AFTER_SEND=0,"
            "RX_DURING_TX=0)");
        calls.calls.clear();
        if (lose) {
            pty.close();
            ASSERT_TRUE(telvora::testing::waitFor([&] { return !port.isOpen(); }, 2000));
        } else {
            port.close();
        }
        EXPECT_EQ(calls.calls, QStringList({"set flags=20 before=5 after=6"}));
        port.close();
        EXPECT_EQ(calls.calls.size(), 1) << "put back twice";
    }
}

TEST(SystemSerialPortDirection, APseudoTerminalIsRefusedWithWhatToDo)
{
    struct Case {
        Rs485Mode mode;
        const char* error; // after the port's name
    };
    const Case cases[] = {
        {Rs485Mode::Kernel,
         "'s driver has no RS485 mode; USB adapters usually switch direction by themselves: "
         "leave rs485 off"},
        {Rs485Mode::Rts,
         " has no RTS line this program can switch; if its driver has RS485 mode use rs485 kernel, "
         "else leave rs485 off"},
    };
    sim::PseudoTerminal pty;
    ASSERT_TRUE(pty.open());
    const QString name = pty.slavePath().mid(5); // "pts/N"
    for (const Case& c : cases) {
        SCOPED_TRACE(rs485ModeName(c.mode).toStdString());
        SystemSerialPort port;
        port.setLineSettings(settingsOf(c.mode));
        QString error;
        EXPECT_FALSE(port.open(pty.slavePath(), 9600, &error));
        EXPECT_EQ(error.toStdString(), (name + QLatin1String(c.error)).toStdString());
        EXPECT_FALSE(port.isOpen());
    }
    // Refused, nothing held: the same port opens with rs485 off, and the doctor says why.
    SystemSerialPort port;
    QString error;
    EXPECT_TRUE(port.open(pty.slavePath(), 9600, &error)) << error.toStdString();
    EXPECT_EQ(port.driverReport(), "no RS485 mode in its driver");
}
