// A window's --log that stops on a full disk: said once on standard error and in the status bar.
#include "tests/support/filesizelimit.h"
#include "traffic/traffic.h"
#include "widgets/programwindow.h"
#include "windowcore/commandline.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace telvora;

TEST(WindowLog, AFailedLogWriteShowsInTheStatusBarOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto* form = new QWidget;
    form->setFixedSize(560, 200);
    widgets::ProgramWindow window(form);
    traffic::Recorder recorder(1000);
    window.attachTraffic(recorder, QStringLiteral("Program"));
    window.show();
    StartOptions options;
    options.logPath = dir.filePath("session.jsonl");
    int shown = 0;
    // The callback is the one way the failure reaches the window. It counts its calls, so a
    // message repeated for every lost line would show in `shown`.
    ASSERT_EQ(startSessionLog(recorder, options, "telvora-test",
                              [&](const QString& message) {
                                  ++shown;
                                  window.linkStatusBar()->showProblem(message);
                              }),
              std::nullopt);
    ::testing::internal::CaptureStderr();
    {
        // The limit applies to the whole test process, so its scope closes before the picture is
        // saved below. The 242 records cannot fit into 500 bytes, so the write fails within the
        // loop and many records follow the failure.
        const telvora::testing::FileSizeLimit diskFull(500);
        for (int i = 0; i < 121; ++i) {
            recorder.recordSent(QStringLiteral("*01:2,99=00\r\n"));
            recorder.recordReceived(QStringLiteral("*01:E2,99=FFFFFFFFFF"));
        }
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(shown, 1);
    const QString problem = window.linkStatusBar()->problem();
    EXPECT_TRUE(problem.startsWith("cannot write the log " + options.logPath + ": File too large"))
        << problem.toStdString();
    // Comparing the whole captured text also proves that standard error got the message just once,
    // and in the same words as the bar.
    EXPECT_EQ(err, "telvora-test: " + problem.toStdString() + "\n");
    QCoreApplication::processEvents(); // the bar lays out its new part
    const QWidget* shownPart = window.linkStatusBar()->findChild<QWidget*>("linkProblem");
    // Without this stop a missing part would be dereferenced in the checks below.
    ASSERT_NE(shownPart, nullptr);
    EXPECT_TRUE(shownPart->isVisible());
    EXPECT_LE(shownPart->geometry().right(), window.linkStatusBar()->width()) << "inside the bar";
    EXPECT_TRUE(window.grab().save(QStringLiteral("hostile-statusbar.png")));
}
