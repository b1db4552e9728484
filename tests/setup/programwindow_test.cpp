// The setup form inside the program window: the form stays where the shell puts it.
#include "setup/mainform.h"
#include "tests/support/fakeserialport.h"
#include "widgets/programwindow.h"

#include <QAction>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace telvora;

TEST(SetupWindow, TheFormKeepsItsSizeAndPlaceBelowTheMenuBar)
{
    auto* form = new setup::TMainForm(std::make_unique<telvora::testing::FakeSerialPort>());
    widgets::ProgramWindow window(form);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The menu bar's height varies with style and font, so it is read once the window is exposed,
    // and the form's place and the window's height are both worked out from it. With a bar of 22
    // pixels, the form must sit at (0, 22) and the window measure 714 by 372.
    const int bar = window.menuBar()->height();
    EXPECT_EQ(form->size(), QSize(714, 350));
    EXPECT_EQ(form->geometry().topLeft(), QPoint(0, bar)) << "the form centres itself only as a window";
    EXPECT_EQ(window.size(), QSize(714, 350 + bar));
    EXPECT_EQ(window.windowTitle(), setup::TMainForm::caption());
    EXPECT_TRUE(window.reconnectAction()->isChecked());
    EXPECT_TRUE(window.grab().save(QStringLiteral("setup-window.png")));
}
