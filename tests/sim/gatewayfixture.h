#pragma once

#include "tests/sim/simprogram.h"
#include "tests/support/ser2netgateway.h"

namespace telvora::testing {

/// The simulator program behind ser2net on localhost; skipped where ser2net is missing.
class SimThroughGateway : public telvora::sim::testing::SimProgramTest {
protected:
    void SetUp() override
    {
        SimProgramTest::SetUp();
        if (Ser2netGateway::program().isEmpty())
            GTEST_SKIP() << "ser2net is not installed (scripts/deps.sh)";
    }
    void TearDown() override
    {
        m_gateway.stop();
        SimProgramTest::TearDown();
    }
    Ser2netGateway m_gateway;
};

} // namespace telvora::testing
