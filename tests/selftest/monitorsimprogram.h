#pragma once

// The monitor on the real serial port against the real simulator program, which runs in a
// private runtime folder that the monitor finds its virtual ports in too.
#include "tests/sim/simprogram.h"

#include <QByteArray>
#include <gtest/gtest.h>

namespace telvora::selftest::testing {

class MonitorSimProgramTest : public telvora::sim::testing::SimProgramTest {
protected:
    void SetUp() override
    {
        SimProgramTest::SetUp();
        m_hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        m_oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    }
    void TearDown() override
    {
        if (m_hadRuntime)
            qputenv("XDG_RUNTIME_DIR", m_oldRuntime);
        else
            qunsetenv("XDG_RUNTIME_DIR");
        SimProgramTest::TearDown();
    }

    /// Starts the simulator as sim0 with `args` and waits for its port.
    void startSim(QProcess& p, const QStringList& args)
    {
        start(p, QStringList{"--name", "sim0"} + args);
        out.clear();
        ASSERT_TRUE(outputUntil(p, "-> /dev/pts/").contains("port sim0 -> /dev/pts/")) << out.toStdString();
    }

private:
    bool m_hadRuntime = false;
    QByteArray m_oldRuntime;
};

} // namespace telvora::selftest::testing
