// Both window programs refuse a --log file they cannot open, before any window is shown.
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(ProgramStart, ALogFileThatCannotBeOpenedEndsWithStatusTwo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath("config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    const QString log = dir.filePath("no/such/folder/session.jsonl");
    for (const char* program : {TELVORA_SELFTEST_PATH, TELVORA_SETUP_PATH}) {
        QProcess p;
        p.setProcessEnvironment(env);
        // A port that is not there: nothing is opened without --open anyway.
        p.start(QString::fromLocal8Bit(program),
                {QStringLiteral("--port"), QStringLiteral("sim9"), QStringLiteral("--log"), log});
        ASSERT_TRUE(p.waitForFinished(20000)) << program;
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << program;
        EXPECT_EQ(p.exitCode(), 2) << program;
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        EXPECT_TRUE(err.contains(QStringLiteral(": cannot open log file %1: ").arg(log))) << qPrintable(err);
    }
}
