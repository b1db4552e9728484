/*
 * Runs the real mosquitto and openssl command-line tools as child processes, so that bridge tests
 * talk to a true MQTT broker on 127.0.0.1. A test picks a free port, gives it to a broker object
 * together with a folder, and starts it; the start writes a configuration there and succeeds once
 * the port accepts connections. Messages are then sent by one-shot mosquitto_pub runs and watched
 * by a long-running mosquitto_sub, whose output is parsed as the event loop delivers it. For TLS
 * the certificates have to be made first, because the listener lines just name their files.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QStringList>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/support/waitfor.h"

namespace telvora::bridge::testing {

/// A TCP port on 127.0.0.1 that nobody listens on now.
inline int freeLocalPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zero-initialised, so sin_port is 0 and bind() lets the kernel choose a free port, which
    // getsockname() then reads back. If either call fails, the result is 0.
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

// Tries a real TCP connection and drops it at once. The kernel completes the handshake for a
// listening socket, so this can be true even while the broker is paused.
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
    // Nothing runs until start(). The folder has to exist by then, since start() writes into it
    // but does not create it.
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
        // The port fills %1 first; the other three go in with a single arg() call, so a percent
        // sign in a path or in `extra` is not taken for a further placeholder.
        file.write(QStringLiteral("listener %1 127.0.0.1\npersistence false\nuser %2\n"
                                  "log_type all\nlog_dest file %3\n%4")
                       .arg(m_port)
                       .arg(QString::fromLocal8Bit(user ? user->pw_name : "root"), logPath(),
                            extra.isEmpty() ? QStringLiteral("allow_anonymous true\n") : extra)
                       .toUtf8());
        // Closing flushes the buffered text; mosquitto must find the whole file when it starts.
        file.close();
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral("mosquitto"), {QStringLiteral("-c"), conf});
        if (!m_process.waitForStarted(5000))
            return false;
        // A started process may not have opened its socket yet, so the port is polled until a
        // connection succeeds.
        return telvora::testing::waitFor([this] { return listening(m_port); });
    }
    // SIGKILL also ends a broker that pause() has stopped. Calling this twice does no harm, and
    // start() may follow on the same port; with persistence off, retained messages do not survive
    // that.
    void stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
    int port() const { return m_port; }
    qint64 pid() const { return m_process.processId(); }
    /// SIGSTOP: the broker holds every connection open and answers nothing, as a stalled host.
    void pause() { ::kill(pid_t(m_process.processId()), SIGSTOP); }
    // What clients sent in the meantime waits in the kernel's socket buffers, and the broker reads
    // it now.
    void resume() { ::kill(pid_t(m_process.processId()), SIGCONT); }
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
        // Connected before the process starts, so that no output is missed. It runs from the event
        // loop, so `lines` and `latest` do not change while a test blocks.
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            m_buffer += m_process.readAllStandardOutput();
            int end;
            // A read may end in mid-line: from "a/b 1\nc/d" the loop takes "a/b 1" and leaves
            // "c/d" for the next read to complete.
            while ((end = int(m_buffer.indexOf('\n'))) >= 0) {
                const QString line = QString::fromUtf8(m_buffer.left(end));
                m_buffer.remove(0, end + 1);
                lines << line;
                // With -v a line is the topic, a space and the payload. The first space splits
                // them, so "a/b x y" gives "a/b" and "x y"; without a space, left(-1) returns the
                // whole line as the topic.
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
        // This waits for the process, not for its subscription; whether messages arrive is for
        // waitFor() to tell.
        m_process.waitForStarted(5000);
    }
    // The process is ended here, while the members its output handler writes to still exist;
    // m_buffer is destroyed before m_process.
    ~Subscriber()
    {
        m_process.kill();
        m_process.waitForFinished(2000);
    }

    /// Waits until `topic` carries `payload`.
    bool waitFor(const QString& topic, const QString& payload, int ms = 10000)
    {
        // Looks at the newest payload alone: a value replaced between two checks is found in
        // `lines`, not here.
        return telvora::testing::waitFor([&] { return latest.value(topic) == payload; }, ms);
    }

    QStringList lines;
    QHash<QString, QString> latest;

private:
    QProcess m_process;
    // Kept as bytes, so a UTF-8 character split between two reads is decoded when its line is
    // complete.
    QByteArray m_buffer;
};

/// mosquitto_pub of one message; `retain` keeps it on the broker.
inline bool publish(int port, const QString& topic, const QString& payload, bool retain = false)
{
    QStringList args{QStringLiteral("-h"), QStringLiteral("127.0.0.1"),
                     QStringLiteral("-p"), QString::number(port),
                     QStringLiteral("-t"), topic,
                     QStringLiteral("-m"), payload};
    if (retain)
        args << QStringLiteral("-r");
    // Blocks until mosquitto_pub exits. A program that cannot start or crashes gives a negative
    // result, which counts as failure too.
    return QProcess::execute(QStringLiteral("mosquitto_pub"), args) == 0;
}

/// In `dir`: a private authority `<name>-ca.pem` and a server certificate `<name>.pem` (key
/// `<name>.key`) it signed for `subjectAltName` ("IP:127.0.0.1"). EC keys: made in milliseconds.
inline bool makeCertificates(const QString& dir, const QString& name, const QString& subjectAltName)
{
    // The working directory lets the openssl calls use bare file names. A missing program, a
    // timeout, a crash and a non-zero exit code all give false.
    const auto run = [&](const QStringList& args) {
        QProcess p;
        p.setWorkingDirectory(dir);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("openssl"), args);
        return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    };
    // -nodes leaves the keys without a passphrase, so that nobody has to type one when they are
    // loaded.
    const QStringList ec{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                         QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    QFile ext(QDir(dir).filePath(name + QStringLiteral(".cnf")));
    if (!ext.open(QIODevice::WriteOnly))
        return false;
    // The name goes into an extension file for the signing step, as `x509 -req` does not by
    // default take extensions over from the request.
    ext.write(QStringLiteral("subjectAltName=%1\n").arg(subjectAltName).toUtf8());
    ext.close();
    // The order matters: the authority signs itself, then the server's key and request are made,
    // and the last call needs the files of both. The && stops at the first failure.
    return run(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec +
               QStringList{QStringLiteral("-keyout"), name + QStringLiteral("-ca.key"),
                           QStringLiteral("-out"), name + QStringLiteral("-ca.pem"), QStringLiteral("-days"),
                           QStringLiteral("1"), QStringLiteral("-subj"),
                           QStringLiteral("/CN=") + name + QStringLiteral(" test authority")}) &&
           run(QStringList{QStringLiteral("req")} + ec +
               QStringList{QStringLiteral("-keyout"), name + QStringLiteral(".key"), QStringLiteral("-out"),
                           name + QStringLiteral(".csr"), QStringLiteral("-subj"),
                           QStringLiteral("/CN=") + name}) &&
           run({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                name + QStringLiteral(".csr"), QStringLiteral("-CA"), name + QStringLiteral("-ca.pem"),
                QStringLiteral("-CAkey"), name + QStringLiteral("-ca.key"), QStringLiteral("-CAcreateserial"),
                QStringLiteral("-out"), name + QStringLiteral(".pem"), QStringLiteral("-days"),
                QStringLiteral("1"), QStringLiteral("-extfile"), name + QStringLiteral(".cnf")});
}

/// The lines that make a Broker's listener speak TLS with `name`'s certificate from makeCertificates.
inline QString tlsListener(const QString& dir, const QString& name)
{
    const QDir d(dir);
    // Meant as `extra` for Broker::start(), which drops its own allow_anonymous line when given
    // one; hence it is repeated here.
    return QStringLiteral("allow_anonymous true\ncafile %1\ncertfile %2\nkeyfile %3\n")
        .arg(d.filePath(name + QStringLiteral("-ca.pem")), d.filePath(name + QStringLiteral(".pem")),
             d.filePath(name + QStringLiteral(".key")));
}

} // namespace telvora::bridge::testing
