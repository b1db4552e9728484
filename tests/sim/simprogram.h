#pragma once

#include "windowcore/devicelink.h"
#include "windowcore/replywait.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace telvora::sim::testing {

/// The real simulator program in a private runtime folder, so the user's own ports are not
/// touched. Every wait on the program has a limit: a start that blocks fails instead of hanging.
class SimProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(runtime.isValid());
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        // The programs speak English whatever the tester's locale; a test of another language
        // says so.
        env.insert("LC_ALL", "C.UTF-8");
    }
    void TearDown() override
    {
        stop(sim);
        stop(other);
    }

    QString filePath(const QString& name) const { return runtime.filePath(name); }
    QString portPath(const QString& name) const { return runtime.path() + "/telvora/ports/" + name; }

    void start(QProcess& p, const QStringList& args)
    {
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(runtime.path()); // a file named "-" would land here
        p.start(QStringLiteral(TELVORA_SIM_PATH), args);
        ASSERT_TRUE(p.waitForStarted(5000));
    }

    static bool finished(QProcess& p)
    {
        if (p.state() == QProcess::NotRunning)
            return true;
        QSignalSpy done(&p, &QProcess::finished);
        return done.wait(5000);
    }

    static void stop(QProcess& p)
    {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(2000);
        }
    }

    // Standard output until `text` shows up, or the program ends.
    QString outputUntil(QProcess& p, const QString& text)
    {
        QSignalSpy ready(&p, &QProcess::readyReadStandardOutput);
        while (!out.contains(text)) {
            out += QString::fromLocal8Bit(p.readAllStandardOutput());
            if (out.contains(text) || p.state() == QProcess::NotRunning || !ready.wait(5000))
                break;
        }
        out += QString::fromLocal8Bit(p.readAllStandardOutput());
        return out;
    }

    /// The frames of the simulator's log at `path`, each as "<dir> <text>"; none if unreadable.
    static QStringList loggedFrames(const QString& path)
    {
        QFile log(path);
        QStringList frames;
        if (!log.open(QIODevice::ReadOnly))
            return frames;
        for (const QByteArray& line : log.readAll().split('\n')) {
            if (!line.isEmpty()) {
                const QJsonObject o = QJsonDocument::fromJson(line).object();
                frames << o.value("dir").toString() + " " + o.value("text").toString();
            }
        }
        return frames;
    }

    /// Sends one frame and waits up to `waitMs` for replies; the texts that came.
    QStringList ask(DeviceLink& link, const QString& frame, int waitMs = 2000)
    {
        QStringList got;
        quint8 done = 0;
        link.setDispatcher([&](const QString& text) {
            got << text;
            done = 1;
        });
        QString error;
        EXPECT_TRUE(link.SendFrame(frame, &error)) << error.toStdString();
        ReplyWait wait(control, waitMs);
        wait.run(done);
        return got;
    }

    QTemporaryDir runtime;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QProcess sim;
    QProcess other;
    QString out;
    WaitControl control;
};

} // namespace telvora::sim::testing
