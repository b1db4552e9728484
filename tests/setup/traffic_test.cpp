// What the setup model records of its line: register commands and replies in words, paired,
// one time-out per wait that ran out, health again at each Open.
#include "tests/setup/modelfixture.h"

#include <gtest/gtest.h>

using namespace telvora;
using namespace telvora::setup;
using namespace telvora::setup::testing;

namespace {

/// "tx <decoded>", "rx <decoded> (paired)", "timeout", from `from` on.
QStringList traced(const traffic::Recorder& recorder, qsizetype from = 0)
{
    QStringList out;
    for (qsizetype i = from; i < recorder.size(); ++i) {
        const traffic::Entry& e = recorder.at(i);
        if (e.kind != traffic::Kind::Frame)
            out << traffic::kindName(e.kind);
        else
            out << (e.sent ? "tx " : "rx ") + e.decoded + (e.latencyUs >= 0 ? " (paired)" : "");
    }
    return out;
}

} // namespace

TEST_F(ModelTest, RecordsRegisterTrafficInWordsAndEachTimeOutOnce)
{
    // A silent module: Open's BIOS read runs out.
    m_port->setResponder([](const QByteArray&) { return QByteArray(); });
    m_model->ComboPortDropDown();
    m_model->ComboPortChange(0);
    m_model->OpenPortClick();
    EXPECT_EQ(traced(m_model->recorder()), (QStringList{"tx read BIOS", "timeout"}));
    EXPECT_EQ(m_model->recorder().health().timeouts, 1u);
    m_model->ClosePortClick();

    // Open again against the module: the health starts again, the ring keeps the first Open.
    const qsizetype before = m_model->recorder().size();
    connectModule();
    m_model->Save_Px(family(Group::Direction, 2), 0xF0);
    m_model->WaitCommandExecute();
    EXPECT_EQ(
        traced(m_model->recorder(), before),
        (QStringList{"tx read BIOS",
                     "rx BIOS: " + sim::Module::biosName() + ' ' + sim::Module::biosVersion() + " (paired)",
                     "tx write P2 direction F0: bits 4-7 input (lines 21-24)",
                     "rx P2 direction is F0: bits 4-7 input (lines 21-24) (paired)"}));
    const traffic::Health health = m_model->recorder().health();
    EXPECT_EQ(health.timeouts, 0u);
    EXPECT_EQ(health.replies, 2u);
}
