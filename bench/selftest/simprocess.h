#pragma once

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>

namespace telvora::bench {

/// The simulator program on its own pseudo-terminal, logging every frame. Its input and
/// output are files, not pipes, so only the child watcher joins the monitor's event loop.
class SimProcess {
public:
    ~SimProcess() { stop(); }

    bool start(const QString& logPath, const QStringList& extra)
    {
        const QString outPath = logPath + QStringLiteral(".out");
        m_process.setProgram(QStringLiteral(TELVORA_SIM_PROGRAM));
        m_process.setArguments(
            QStringList{QStringLiteral("--name"),
                        QStringLiteral("selftest-bench-%1").arg(QCoreApplication::applicationPid()),
                        QStringLiteral("--log"), logPath} +
            extra);
        m_process.setStandardInputFile(QProcess::nullDevice());
        m_process.setStandardOutputFile(outPath);
        m_process.setStandardErrorFile(logPath + QStringLiteral(".err"));
        // A bench ended by a signal runs no destructor: the simulator goes with it, and takes
        // its port's link away as it does on any stop.
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_process.start();
        if (!m_process.waitForStarted(5000))
            return false;
        // "telvora-sim: port NAME -> /dev/pts/N"
        const QRegularExpression re(QStringLiteral("-> (\\S+)"));
        for (int i = 0; i < 50 && m_slave.isEmpty() && m_process.state() == QProcess::Running; ++i) {
            QThread::msleep(100);
            QFile out(outPath);
            if (out.open(QIODevice::ReadOnly)) {
                const auto m = re.match(QString::fromLocal8Bit(out.readAll()));
                if (m.hasMatch())
                    m_slave = m.captured(1);
            }
        }
        return !m_slave.isEmpty();
    }
    QString slavePath() const { return m_slave; }
    qint64 pid() const { return m_process.processId(); }
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        m_process.waitForFinished(5000);
    }

private:
    QProcess m_process;
    QString m_slave;
};

} // namespace telvora::bench
