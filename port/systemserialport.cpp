#include "port/systemserialport.h"

#include "port/errortext.h"
#include "port/portnames.h"

#include <QCoreApplication>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace telvora {

namespace {

// QSerialPort folds EACCES and EBUSY (and a lock held by another program) into one
// error; a plain open of the device tells them apart.
int openFailureCode(const QString& devicePath, QSerialPort::SerialPortError error)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(devicePath.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return errno;
    ::close(fd);
    // The port's open needs more descriptors than this one (its lock file, its notifiers): a
    // process at its limit fails there, and QSerialPort has no word for it.
    int spare[3] = {-1, -1, -1};
    int lacking = 0;
    for (int& d : spare) {
        d = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (d < 0 && (errno == EMFILE || errno == ENFILE)) {
            lacking = errno;
            break;
        }
    }
    for (const int d : spare) {
        if (d >= 0)
            ::close(d);
    }
    if (lacking != 0)
        return lacking;
    if (error == QSerialPort::PermissionError)
        return EBUSY; // the device opens, so another program's lock refused us
#endif
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return ENOENT;
    case QSerialPort::PermissionError:
        return EACCES;
    default:
        return EIO;
    }
}

} // namespace

SystemSerialPort::SystemSerialPort(QObject* parent) : SerialPort(parent)
{
    connect(&m_port, &QSerialPort::readyRead, this, [this] { emit received(m_port.bytesAvailable()); });
    connect(&m_port, &QSerialPort::errorOccurred, this, &SystemSerialPort::onError);
    // Past this the device is left unread until the program reads: the driver's own buffer
    // overflows instead of this process (a pseudo-terminal can flood at any speed).
    m_port.setReadBufferSize(kMaxWaiting);
}

SystemSerialPort::~SystemSerialPort()
{
    close();
}

bool SystemSerialPort::open(const QString& portName, qint32 baudRate, QString* error)
{
    close();
    m_devicePath = ports::devicePath(portName);
    m_port.setPortName(m_devicePath);
    if (!m_port.setBaudRate(baudRate) || !m_port.setDataBits(QSerialPort::Data8) ||
        !m_port.setParity(QSerialPort::NoParity) || !m_port.setStopBits(QSerialPort::OneStop) ||
        !m_port.setFlowControl(QSerialPort::NoFlowControl) || !m_port.open(QIODevice::ReadWrite)) {
        const QSerialPort::SerialPortError e = m_port.error();
        m_port.clearError();
        if (m_port.isOpen())
            m_port.close();
        if (error)
            *error = openErrorText(e == QSerialPort::UnsupportedOperationError ? EINVAL
                                                                                 : openFailureCode(m_devicePath, e),
                                   m_devicePath, portName);
        return false;
    }
    // Pseudo-terminals have no modem lines; failing to clear them there is harmless.
    m_port.setDataTerminalReady(false);
    m_port.setRequestToSend(false);
    QString label = portName;
    if (label.startsWith(QLatin1String("/dev/")))
        label.remove(0, 5);
    if (!m_direction.start(int(m_port.handle()), lineSettings(), label, error)) {
        m_port.close();
        m_port.clearError();
        return false;
    }
    // A reply left on the line from before this open would answer the first command.
    m_port.clear(QSerialPort::Input);
    m_port.clearError();
    m_gathering = 1;
    m_paused = false;
    return true;
}

QString SystemSerialPort::driverReport()
{
    return m_port.isOpen() ? DirectionControl::driverReport(*m_calls, int(m_port.handle())) : QString();
}

void SystemSerialPort::close()
{
    m_gathering = 1;
    m_paused = false;
    if (m_port.isOpen()) {
        m_direction.finish();
        m_port.close();
    }
    m_port.clearError();
}

bool SystemSerialPort::isOpen() const
{
    return m_port.isOpen();
}

bool SystemSerialPort::write(const QByteArray& data, QString* error)
{
    m_lostText.clear();
    if (m_direction.handlesWrites() && m_port.isOpen()) {
        if (const int code = m_direction.write(data); code != 0) {
            if (error)
                *error = writeErrorText(code);
            return false;
        }
        return true;
    }
#ifdef Q_OS_UNIX
    // The same write(2) that flush() would make, without QSerialPort's buffer, its write
    // notifier and the extra event-loop pass that notifier costs for every byte. Anything
    // short of a complete write takes QSerialPort's path below, so errors and lost devices
    // are reported exactly as before.
    if (m_port.isOpen() && m_port.bytesToWrite() == 0 && !data.isEmpty()) {
        ssize_t n;
        do
            n = ::write(m_port.handle(), data.constData(), static_cast<size_t>(data.size()));
        while (n < 0 && errno == EINTR);
        if (n == data.size())
            return true;
        if (n > 0)
            return write(data.mid(n), error);
    }
#endif
    errno = 0;
    // Clearing emits errorOccurred and looks up a translated text: only when there is an error.
    if (m_port.error() != QSerialPort::NoError)
        m_port.clearError();
    bool ok = m_port.isOpen() && m_port.write(data) == data.size();
    if (ok) {
        // Hand the byte to the driver now; what it cannot take yet follows with the write notifier.
        m_port.flush();
        // A flush that meets a vanished device closes the port and reports it lost (onError),
        // clearing the error on the way: the closed port is what tells.
        ok = m_port.isOpen() && m_port.error() != QSerialPort::WriteError &&
             m_port.error() != QSerialPort::ResourceError;
    }
    if (ok)
        return true;
    if (!m_lostText.isEmpty()) {
        if (error)
            *error = m_lostText;
        return false;
    }
    const int code = !m_port.isOpen() ? EBADF : (errno != 0 ? errno : EIO);
    if (error)
        *error = writeErrorText(code);
    return false;
}

QByteArray SystemSerialPort::read(qint64 maxCount)
{
    if (!m_port.isOpen())
        return QByteArray();
    QByteArray bytes = m_port.read(maxCount);
#ifdef Q_OS_UNIX
    // QSerialPort turns its notifier on again with every read.
    if (m_paused && m_readNotifier)
        m_readNotifier->setEnabled(false);
    // While paused or gathering, bytes stay in the driver, where QSerialPort does not look
    // until its notifier fires: fetch them (the descriptor does not block).
    if ((m_paused || m_gathering > 1) && bytes.size() < maxCount) {
        char chunk[256];
        for (;;) {
            const qint64 want = qMin<qint64>(qint64(sizeof chunk), maxCount - bytes.size());
            if (want <= 0)
                break;
            const ssize_t n = ::read(m_port.handle(), chunk, size_t(want));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break; // nothing more, or an error the notifier reports
            bytes.append(chunk, n);
        }
    }
#endif
    return bytes;
}

void SystemSerialPort::setReadGathering(int bytes)
{
#ifdef Q_OS_UNIX
    // With VTIME 0, the terminal driver's poll() reports input only once VMIN bytes are in, so
    // QSerialPort's notifier stays quiet until then. Sockets and other devices are left alone.
    const int want = qBound(1, bytes, 255);
    if (!m_port.isOpen() || want == m_gathering)
        return;
    const int fd = int(m_port.handle());
    if (!m_termios)
        m_termios = std::make_unique<termios>();
    termios& tio = *m_termios;
    if (m_gathering == 1) {
        // read() fetches what the driver holds back, so the descriptor must not block.
        if (::tcgetattr(fd, &tio) != 0 || tio.c_cc[VTIME] != 0 || !(::fcntl(fd, F_GETFL) & O_NONBLOCK))
            return;
        m_vminAtOpen = tio.c_cc[VMIN];
    }
    tio.c_cc[VMIN] = cc_t(want > 1 ? want : m_vminAtOpen);
    if (::tcsetattr(fd, TCSANOW, &tio) == 0)
        m_gathering = want;
#else
    Q_UNUSED(bytes)
#endif
}

void SystemSerialPort::pauseReceiving(bool paused)
{
#ifdef Q_OS_UNIX
    // Even with VMIN set, the driver wakes a poller for every byte it takes in: a paused port
    // leaves the descriptor out of the event loop altogether.
    if (!m_port.isOpen() || paused == m_paused)
        return;
    if (paused && !m_readNotifier) {
        const int fd = int(m_port.handle());
        for (QSocketNotifier* n : m_port.findChildren<QSocketNotifier*>()) {
            if (n->type() == QSocketNotifier::Read && n->socket() == fd)
                m_readNotifier = n;
        }
        // A paused port is read without waiting, so its descriptor must not block; asked once
        // per notifier, not at every reply.
        m_pausable = m_readNotifier && (::fcntl(fd, F_GETFL) & O_NONBLOCK);
    }
    if (!m_readNotifier || !m_pausable)
        return; // nothing to pause: bytes are signalled as they come
    m_paused = paused;
    m_readNotifier->setEnabled(!paused);
#else
    Q_UNUSED(paused)
#endif
}

void SystemSerialPort::onError(QSerialPort::SerialPortError error)
{
    // A vanished device makes Qt repeat ReadError endlessly; closing stops the storm.
    if ((error == QSerialPort::ReadError || error == QSerialPort::ResourceError) && m_port.isOpen()) {
        // Qt's own message is stale by then ("Resource temporarily unavailable"): say what happened.
        const QString text =
            QCoreApplication::translate("PortErrors", "%1 was unplugged or its other end went away")
                .arg(m_devicePath);
        m_lostText = text;
        // Put the driver's own settings back while the descriptor is still there to take them.
        m_direction.finish();
        m_port.close();
        m_port.clearError();
        emit lost(text);
    }
}

} // namespace telvora
