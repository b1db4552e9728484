/*
 * Checks how name and version are cut from a BIOS reply, and how wire numbers are turned into
 * zero-based ports and bits, rate indexes and status texts, with no value for a number that stands
 * for nothing.
 */
#include "protocol/modulefacts.h"

#include <gtest/gtest.h>

using namespace telvora;

TEST(ModuleFacts, BiosFieldsOfBothReplyWidths)
{
    const QString monitor = QStringLiteral("*07:E0,00=TELVORA IO-40 1.02a");
    const QString setup = QStringLiteral("*??:E00,00=TELVORA IO-40 1.02a");
    ASSERT_EQ(monitor.size(), module::biosReplyLength(1));
    ASSERT_EQ(setup.size(), module::biosReplyLength(2));
    // The wider operation field moves the name from index 10 to 11, so the width has to match the
    // kind of reply.
    for (const auto& [reply, width] : {std::pair{monitor, 1}, std::pair{setup, 2}}) {
        const module::BiosFields f = module::biosFields(reply, width);
        EXPECT_EQ(f.name.toStdString(), "TELVORA IO-40") << width;
        EXPECT_EQ(f.version.toStdString(), "1.02a") << width;
    }
    // A short reply gives what is there, never more.
    EXPECT_EQ(module::biosFields(QStringLiteral("*07:E0,00=TELV"), 1).name.toStdString(), "TELV");
    EXPECT_TRUE(module::biosFields(QStringLiteral("*07:E0,00=TELV"), 1).version.isEmpty());
}

TEST(ModuleFacts, LookupsByWireNumber)
{
    EXPECT_EQ(module::portOfWholePortParameter(41), 0);
    EXPECT_EQ(module::portOfWholePortParameter(44), 3);
    EXPECT_FALSE(module::portOfWholePortParameter(46).has_value());
    EXPECT_FALSE(module::portOfWholePortParameter(40).has_value());
    EXPECT_EQ(module::portOfDirectionOperation(9), 4);
    EXPECT_FALSE(module::portOfDirectionOperation(4).has_value());
    // Indexes count from 0 at the slowest rate: 1200, 2400, 4800, 9600.
    EXPECT_EQ(module::bitRateIndex(9600), 3);
    EXPECT_FALSE(module::bitRateIndex(14400).has_value());
    EXPECT_EQ(module::statusText(QStringLiteral("01")), module::kStatusError);
    // The lookup goes by the two-character text, not by its number.
    EXPECT_FALSE(module::statusText(QStringLiteral("1")).has_value());
    // Line 25 is bit 0 of P4, the fourth port.
    EXPECT_EQ(module::portOfLine(25), 3);
    EXPECT_EQ(module::bitOfLine(25), 0);
    EXPECT_EQ(module::port(module::portOfLine(40)).firstLine + module::bitOfLine(40), 40);
}
