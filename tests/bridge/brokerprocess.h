#pragma once

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QStringList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "waitfor.h"

namespace telvora::bridge::testing {

/// A TCP port on 127.0.0.1 that nobody listens on now.
inline int freeLocalPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

inline bool listening(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(quint16(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

/// A private mosquitto on localhost: its own tiny configuration, nothing kept on disk.
class Broker {
public:
    Broker(const QString& folder, int port) : m_folder(folder), m_port(port) {}
    ~Broker() { stop(); }

    /// `extra` lines replace anonymous access (an authentication set-up).
    bool start(const QString& extra = {})
    {
        const QString conf = QDir(m_folder).filePath(QStringLiteral("mosquitto.conf"));
        QFile file(conf);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        // Started as root, mosquitto would become the user "mosquitto", who cannot read our folder.
        const passwd* user = ::getpwuid(::geteuid());
        file.write(QStringLiteral("listener %1 127.0.0.1\npersistence false\nuser %2\n"
                                  "log_type all\nlog_dest file %3\n%4")
                       .arg(m_port)
                       .arg(QString::fromLocal8Bit(user ? user->pw_name : "root"), logPath(),
                            extra.isEmpty() ? QStringLiteral("allow_anonymous true\n") : extra)
                       .toUtf8());
        file.close();
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral("mosquitto"), {QStringLiteral("-c"), conf});
        if (!m_process.waitForStarted(5000))
            return false;
        return telvora::testing::waitFor([this] { return listening(m_port); });
    }
    void stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
    int port() const { return m_port; }
    QString logPath() const { return QDir(m_folder).filePath(QStringLiteral("mosquitto.log")); }
    /// The broker's log, for a failure's message.
    QString log() const
    {
        QFile file(logPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    QString m_folder;
    int m_port;
    QProcess m_process;
};

/// mosquitto_sub on every topic under `filter`: the retained and live messages as they come.
class Subscriber {
public:
    /// `login` is added to mosquitto_sub's arguments (-u USER -P PASSWORD).
    Subscriber(int port, const QString& filter, const QStringList& login = {})
    {
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            m_buffer += m_process.readAllStandardOutput();
            int end;
            while ((end = int(m_buffer.indexOf('\n'))) >= 0) {
                const QString line = QString::fromUtf8(m_buffer.left(end));
                m_buffer.remove(0, end + 1);
                lines << line;
                const int space = int(line.indexOf(QLatin1Char(' ')));
                latest.insert(line.left(space), space < 0 ? QString() : line.mid(space + 1));
            }
        });
        const QStringList args{QStringLiteral("-h"),
                               QStringLiteral("127.0.0.1"),
                               QStringLiteral("-p"),
                               QString::number(port),
                               QStringLiteral("-v"),
                               QStringLiteral("-t"),
                               filter};
        m_process.start(QStringLiteral("mosquitto_sub"), args + login);
        m_process.waitForStarted(5000);
    }
    ~Subscriber()
    {
        m_process.kill();
        m_process.waitForFinished(2000);
    }

    /// Waits until `topic` carries `payload`.
    bool waitFor(const QString& topic, const QString& payload, int ms = 10000)
    {
        return telvora::testing::waitFor([&] { return latest.value(topic) == payload; }, ms);
    }

    QStringList lines;
    QHash<QString, QString> latest;

private:
    QProcess m_process;
    QByteArray m_buffer;
};

inline bool publish(int port, const QString& topic, const QString& payload)
{
    return QProcess::execute(QStringLiteral("mosquitto_pub"),
                             {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                              QString::number(port), QStringLiteral("-t"), topic, QStringLiteral("-m"),
                              payload}) == 0;
}

} // namespace telvora::bridge::testing
