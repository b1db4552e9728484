/*
 * Builds a ready-to-open monitor and gives tests a hold on both of its ends. A frame goes from the
 * monitor to the fake port, whose responder calls m_onFrame and then lets m_responder answer for
 * m_module; error texts collect in m_errors. Tests set silence or hooks first and then call
 * openComplete or a click handler.
 */
#pragma once

// The monitor on the fake serial port against the simulated module at address 01, selected
// port "sim0" and 9600 bit/s: shared by the monitor's model tests.
#include "selftest/monitor.h"
#include "tests/selftest/testmodule.h"
#include "tests/support/fakeserialport.h"
#include "tests/support/moduleresponder.h"
#include "tests/support/waitfor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace telvora::selftest::testing {

using telvora::testing::FakeSerialPort;
using telvora::testing::ModuleResponder;

// A 20 ms tick against waits of 300 ms: a wait spans 15 ticks, so tests can tell the two apart.
inline constexpr MonitorIntervals kShort{20, 300, 300};
inline const QString kPoll = QStringLiteral("*01:2,99=00\r\n");

// Filters by the operation in character 4, so it works for any address, unlike a comparison with
// kPoll.
inline QStringList withoutPolls(const QStringList& frames)
{
    QStringList out;
    for (const QString& f : frames) {
        if (f.mid(4, 1) != QLatin1String("2"))
            out << f;
    }
    return out;
}

inline int count(const QStringList& frames, const QString& frame)
{
    return static_cast<int>(std::count(frames.begin(), frames.end(), frame));
}

// Offers one port and picks it, as the user does in the drop-down.
inline void selectPort(Monitor& monitor, const QString& name)
{
    // Holds its own copy of the name, since the monitor keeps the function after this call.
    monitor.setPortDiscovery([name](QStringList& list) { list = QStringList{name}; });
    monitor.ComboPortDropDown();
    monitor.ComboPortChange(0);
}

class MonitorTest : public ::testing::Test {
protected:
    explicit MonitorTest(MonitorIntervals intervals = kShort)
    {
        prepareModule(m_module);
        auto port = std::make_unique<FakeSerialPort>();
        // Taken before the move; the monitor owns the port from then on.
        m_port = port.get();
        m_port->setResponder([this](const QByteArray& frame) {
            if (m_onFrame)
                m_onFrame(QString::fromLatin1(frame));
            return m_responder(frame);
        });
        m_monitor = std::make_unique<Monitor>(std::move(port), intervals);
        m_monitor->setErrorBox([this](const QString& text) { m_errors << text; });
        m_monitor->FormCreate();
        selectPort(*m_monitor, QStringLiteral("sim0"));
        m_monitor->ComboBaudChange(3, QStringLiteral("9600"));
    }

    MonitorForm& form() { return m_monitor->form(); }
    LinePanel& panel() { return m_monitor->form().panel(); }

    void openComplete()
    {
        m_monitor->OpenPortClick();
        // A failed ASSERT leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(form().SetAllOutput().enabled()) << "open sequence did not complete";
    }

    int heartbeatCount(LedColour colour)
    {
        int n = 0;
        for (int i = 1; i <= kHeartbeatCount; ++i)
            n += form().heartbeat(i).colour() == colour;
        return n;
    }

    // Must stay ahead of m_responder, which is initialised from it.
    sim::Module m_module;
    ModuleResponder m_responder{m_module};
    FakeSerialPort* m_port = nullptr;
    std::unique_ptr<Monitor> m_monitor;
    QStringList m_errors;
    std::function<void(const QString&)> m_onFrame;
};

} // namespace telvora::selftest::testing
