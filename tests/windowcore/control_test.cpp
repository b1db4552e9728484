/*
 * Checks the state behind the forms without showing a window: named controls with items and a
 * selection, the refresh of a port drop-down, and work put off until event handlers have returned.
 * A refresh hands a discovery function a list to fill, puts the result into the control and looks
 * for the earlier selection in it, so the index may move while the pick stays. Controls announce
 * changes by signals, which some of the tests count. Each test builds its own objects, so none
 * depends on another.
 */
#include "port/portlist.h"
#include "windowcore/control.h"
#include "windowcore/replywait.h"

#include <gtest/gtest.h>

using namespace telvora;

// Names match in full: one letter too many or a null name gives nullptr.
TEST(ControlSet, AnUnknownNameFindsNothing)
{
    ControlSet set;
    Control& open = set.make(QStringLiteral("OpenPort"));
    EXPECT_EQ(set.find(QStringLiteral("OpenPort")), &open);
    EXPECT_EQ(set.find(QStringLiteral("OpenPortt")), nullptr);
    EXPECT_EQ(set.find(QString()), nullptr);
}

// Index changes are counted: selecting 1 is the first, repeating it adds none, 7 falls back to -1,
// then 1 again, and losing the item makes four.
TEST(Control, OnlyRealChangesAreAnnounced)
{
    Control c(QStringLiteral("ComboBaud"));
    int indexChanges = 0;
    QObject::connect(&c, &Control::itemIndexChanged, [&] { ++indexChanges; });
    c.setItems({QStringLiteral("1200"), QStringLiteral("2400")});
    c.setItemIndex(1);
    c.setItemIndex(1);
    EXPECT_EQ(indexChanges, 1);
    c.setItemIndex(7); // out of range selects nothing
    EXPECT_EQ(c.itemIndex(), -1);
    c.setItemIndex(1);
    c.setItems({QStringLiteral("1200")}); // the selected item went away
    EXPECT_EQ(c.itemIndex(), -1);
    EXPECT_EQ(indexChanges, 4);
}

TEST(PortList, ADropDownKeepsTheSelectionWhileItIsOffered)
{
    // The changed field tells whether the selected index moved, not whether the list did: a new
    // port after sim0 gives false. The adapter that returns as ttyUSB1 keeps its selection because
    // the name before the parentheses is the same; another adapter on the old ttyUSB0 does not
    // inherit it.
    struct Case {
        const char* name;
        QStringList before;
        int selected;
        QStringList offered;
        int selectedAfter;
        bool changed;
    };
    const Case cases[] = {
        {"still offered, moved down", {"sim0", "ttyUSB0"}, 1, {"sim0", "sim1", "ttyUSB0"}, 2, true},
        {"still offered, same place", {"sim0"}, 0, {"sim0", "ttyUSB0"}, 0, false},
        {"gone", {"sim0", "ttyUSB0"}, 1, {"sim0"}, -1, true},
        {"nothing selected stays so", {}, -1, {"sim0"}, -1, false},
        {"adapter back as ttyUSB1", {"sim0", "usb-A-if00-port0 (ttyUSB0)"}, 1,
         {"sim0", "usb-A-if00-port0 (ttyUSB1)"}, 1, false},
        {"another adapter is not the pick", {"usb-A-if00-port0 (ttyUSB0)"}, 0,
         {"usb-B-if00-port0 (ttyUSB0)"}, -1, true},
    };
    for (const Case& c : cases) {
        Control combo(QStringLiteral("ComboPort"));
        combo.setItems(c.before);
        combo.setItemIndex(c.selected);
        const bool changed = refreshPortControl(combo, [&](QStringList& list) { list = c.offered; });
        EXPECT_EQ(combo.items(), c.offered) << c.name;
        EXPECT_EQ(combo.itemIndex(), c.selectedAfter) << c.name;
        EXPECT_EQ(changed, c.changed) << c.name;
    }
}

TEST(PortList, DetailsStayWithTheirItems)
{
    struct Case {
        const char* name;
        PortDiscovery discover;
        QStringList items;
        QStringList details;
    };
    const Case cases[] = {
        {"texts only: kept items keep theirs, new ones have none",
         [](QStringList& list) { list = QStringList{"sim0", "ttyS0", "ttyUSB0"}; },
         {"sim0", "ttyS0", "ttyUSB0"},
         {"Virtual port -> /dev/pts/3", "", "Driver: ftdi_sio"}},
        {"discovery with details replaces them",
         [](PortList& list) {
             // The assignment replaces the texts; the details are then given by item text, not by
             // position.
             list = QStringList{"ttyS0", "ttyUSB0"};
             list.details = {{"ttyS0", "Driver: serial8250"}, {"ttyUSB0", "Driver: cp210x"}};
         },
         {"ttyS0", "ttyUSB0"},
         {"Driver: serial8250", "Driver: cp210x"}},
    };
    for (const Case& c : cases) {
        Control combo(QStringLiteral("ComboPort"));
        combo.setItems({"sim0", "ttyUSB0"}, {"Virtual port -> /dev/pts/3", "Driver: ftdi_sio"});
        combo.setItemIndex(1);
        int itemChanges = 0;
        // Connected after the setup, so that just the refresh is counted; texts and details
        // together make one signal.
        QObject::connect(&combo, &Control::itemsChanged, [&] { ++itemChanges; });
        refreshPortControl(combo, c.discover);
        EXPECT_EQ(combo.items(), c.items) << c.name;
        EXPECT_EQ(combo.itemDetails(), c.details) << c.name;
        EXPECT_EQ(combo.selectedDetails(), c.details.last()) << c.name; // ttyUSB0 stays selected
        EXPECT_EQ(itemChanges, 1) << c.name;
    }
    Control combo(QStringLiteral("ComboPort"));
    combo.setItems({"sim0"});
    int itemChanges = 0;
    QObject::connect(&combo, &Control::itemsChanged, [&] { ++itemChanges; });
    combo.setItems({"sim0"}, {"Virtual port -> /dev/pts/3"});
    EXPECT_EQ(itemChanges, 1) << "new details alone are a change";
    EXPECT_EQ(combo.selectedDetails(), QString()) << "nothing selected";
}

// There is room for one piece of pending work. It runs at once when no handler is active,
// otherwise when the outermost Scope ends; "first" is replaced by "second" and does not run.
TEST(HandlerNesting, DeferredWorkWaitsForTheOutermostHandler)
{
    HandlerNesting nesting;
    QStringList ran;
    nesting.whenIdle([&] { ran << QStringLiteral("idle now"); });
    EXPECT_EQ(ran, QStringList{QStringLiteral("idle now")});
    ran.clear();
    {
        const HandlerNesting::Scope outer(nesting);
        {
            const HandlerNesting::Scope inner(nesting);
            nesting.whenIdle([&] { ran << QStringLiteral("first"); });
        }
        EXPECT_TRUE(ran.isEmpty()) << "an inner handler's end is not idle";
        nesting.whenIdle([&] { ran << QStringLiteral("second"); });
        EXPECT_FALSE(nesting.idle());
    }
    EXPECT_EQ(ran, QStringList{QStringLiteral("second")}) << "the later call replaced the pending work";
    EXPECT_TRUE(nesting.idle());
}
