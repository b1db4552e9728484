#pragma once

// A real serial device server (ser2net) on localhost serving one pseudo-terminal on two free
// ports: raw TCP and Telnet with RFC 2217. Tests skip when ser2net is not installed.
#include "tests/support/waitfor.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace telvora::testing {

class Ser2netGateway {
public:
    static QString program()
    {
        return QStandardPaths::findExecutable("ser2net", {"/usr/sbin", "/usr/bin", "/sbin"});
    }

    ~Ser2netGateway() { stop(); }

    /// Writes the configuration into `folder` for device `pts`; false when no port is free.
    bool configure(const QString& folder, const QString& pts)
    {
        m_folder = folder;
        m_rawPort = freeLocalPort();
        m_telnetPort = freeLocalPort();
        QFile config(folder + "/ser2net.yaml");
        if (!m_rawPort || !m_telnetPort || !config.open(QIODevice::WriteOnly))
            return false;
        config.write(QStringLiteral("connection: &raw\n"
                                    "  accepter: tcp,127.0.0.1,%1\n"
                                    "  connector: serialdev,%3,9600n81,local\n"
                                    "connection: &telnet\n"
                                    "  accepter: telnet(rfc2217),tcp,127.0.0.1,%2\n"
                                    "  connector: serialdev,%3,9600n81,local\n")
                         .arg(m_rawPort)
                         .arg(m_telnetPort)
                         .arg(pts)
                         .toUtf8());
        return true;
    }

    /// Starts it and waits until it listens; the probe's connection is let go before returning.
    bool start()
    {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(program(), {"-n", "-c", m_folder + "/ser2net.yaml", "-P", m_folder + "/ser2net.pid"});
        if (!m_process.waitForStarted(5000))
            return false;
        const bool listening = waitFor([&] {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, m_rawPort);
            return probe.waitForConnected(100);
        });
        settle();
        return listening;
    }

    void stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }

    /// ser2net holds the device a moment after a client left; the next client waits for that.
    static void settle() { QTest::qWait(300); }

    QString raw() const { return QStringLiteral("tcp://127.0.0.1:%1").arg(m_rawPort); }
    QString telnet() const { return QStringLiteral("rfc2217://127.0.0.1:%1").arg(m_telnetPort); }
    quint16 rawPort() const { return m_rawPort; }
    quint16 telnetPort() const { return m_telnetPort; }
    QString output() { return QString::fromLocal8Bit(m_process.readAll()); }

private:
    static quint16 freeLocalPort()
    {
        QTcpServer s;
        return s.listen(QHostAddress::LocalHost) ? s.serverPort() : 0;
    }

    QString m_folder;
    QProcess m_process;
    quint16 m_rawPort = 0;
    quint16 m_telnetPort = 0;
};

} // namespace telvora::testing
