/*
 * Switches an RS485 line between sending and receiving, either through the Linux driver's own
 * RS485 mode or by moving RTS around each write. LineCalls wraps the system calls and reports
 * failures as errno values; DirectionControl decides their order. start() must succeed before
 * write(), which uses the descriptor and config stored there, and finish() has to run while that
 * descriptor is still open. In kernel mode the driver does the switching, so its earlier settings
 * are held from start() to finish().
 */
#include "port/rs485control.h"

#include "port/errortext.h"

#include <QCoreApplication>

#include <cerrno>
#include <ctime>

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace telvora {

namespace {

int result(int rc)
{
    return rc == 0 ? 0 : errno;
}

} // namespace

int LineCalls::getRs485(int fd, serial_rs485* settings)
{
    return result(::ioctl(fd, TIOCGRS485, settings));
}

int LineCalls::setRs485(int fd, const serial_rs485& settings)
{
    serial_rs485 copy = settings; // the driver writes back what it took
    return result(::ioctl(fd, TIOCSRS485, &copy));
}

int LineCalls::setRts(int fd, bool high)
{
    // TIOCMBIS and TIOCMBIC set or clear just the bits given, so DTR and the other modem lines
    // keep their level.
    const int bits = TIOCM_RTS;
    return result(::ioctl(fd, high ? TIOCMBIS : TIOCMBIC, &bits));
}

int LineCalls::write(int fd, const QByteArray& data)
{
    qsizetype done = 0;
    // After a short write the rest is offered again: of 10 bytes with 6 taken, the next call gets
    // the last 4.
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno == EAGAIN) {
            // The descriptor does not block: wait for room rather than spin.
            pollfd p{fd, POLLOUT, 0};
            // A second without room ends the write. A timeout does not set errno, which then still
            // holds the EAGAIN from write().
            if (::poll(&p, 1, 1000) <= 0)
                return errno != 0 ? errno : EAGAIN;
        } else if (!(n < 0 && errno == EINTR)) {
            return n < 0 ? errno : EIO;
        }
    }
    return 0;
}

int LineCalls::drain(int fd)
{
    int rc;
    // A signal can interrupt the wait with bits still to send; going on then would turn RTS back
    // mid-frame.
    do
        rc = ::tcdrain(fd);
    while (rc != 0 && errno == EINTR);
    return result(rc);
}

void LineCalls::pauseMs(int ms)
{
    // 1500 ms becomes 1 s and 500000000 ns. nanosleep() leaves the unslept time in `left`, so an
    // interrupted pause goes on for the rest only.
    timespec left{ms / 1000, long(ms % 1000) * 1000000L};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

LineCalls& LineCalls::system()
{
    static LineCalls calls;
    return calls;
}

QString driverText(const serial_rs485& s)
{
    const LineSettings held = settingsOf(s);
    return (held.rs485 == Rs485Mode::Kernel
                ? QCoreApplication::translate("DirectionControl", "RS485 mode on (%1)")
                : QCoreApplication::translate("DirectionControl", "RS485 mode off (%1)"))
        .arg(rs485ConfigText(held.config));
}

LineSettings settingsOf(const serial_rs485& s)
{
    LineSettings settings;
    // The enabled bit alone decides the mode; levels and delays are copied even when it is off,
    // for driverText() to show.
    settings.rs485 = (s.flags & SER_RS485_ENABLED) ? Rs485Mode::Kernel : Rs485Mode::Off;
    settings.config.rtsOnSend = s.flags & SER_RS485_RTS_ON_SEND;
    settings.config.rtsAfterSend = s.flags & SER_RS485_RTS_AFTER_SEND;
    settings.config.rxDuringTx = s.flags & SER_RS485_RX_DURING_TX;
    settings.config.delayBeforeSendMs = int(s.delay_rts_before_send);
    settings.config.delayAfterSendMs = int(s.delay_rts_after_send);
    return settings;
}

serial_rs485 kernelRs485(const Rs485Config& config, const serial_rs485& from)
{
    serial_rs485 s = from;
    const __u32 ours =
        SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND | SER_RS485_RTS_AFTER_SEND | SER_RS485_RX_DURING_TX;
    // The four bits handled here are cleared before the wanted ones are set, so no old level
    // lingers. With flags 0x25 and only rtsOnSend wanted, 0x20 is kept and the result is 0x23.
    s.flags = (from.flags & ~ours) | SER_RS485_ENABLED | (config.rtsOnSend ? SER_RS485_RTS_ON_SEND : 0) |
              (config.rtsAfterSend ? SER_RS485_RTS_AFTER_SEND : 0) |
              (config.rxDuringTx ? SER_RS485_RX_DURING_TX : 0);
    s.delay_rts_before_send = __u32(config.delayBeforeSendMs);
    s.delay_rts_after_send = __u32(config.delayAfterSendMs);
    return s;
}

bool DirectionControl::start(int fd, const LineSettings& settings, const QString& portLabel, QString* error)
{
    // Releases a line still held from an earlier start() before its state is overwritten.
    finish();
    const auto refuse = [&](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    switch (settings.rs485) {
    case Rs485Mode::Off:
        return true;
    case Rs485Mode::Kernel: {
        serial_rs485 saved{};
        if (m_calls->getRs485(fd, &saved) != 0)
            return refuse(QCoreApplication::translate(
                              "DirectionControl",
                              "%1's driver has no RS485 mode; USB adapters usually switch direction "
                              "by themselves: leave rs485 off")
                              .arg(portLabel));
        if (const int code = m_calls->setRs485(fd, kernelRs485(settings.config, saved)); code != 0)
            return refuse(QCoreApplication::translate(
                              "DirectionControl",
                              "%1's driver refused these RS485 settings (%2)%3; it holds %4: check the "
                              "delays and levels the board allows, or leave rs485 off")
                              .arg(portLabel, rs485ConfigText(settings.config), systemErrorSuffix(code),
                                   driverText(saved)));
        m_saved = saved;
        break;
    }
    case Rs485Mode::Rts:
        // Receiving until the first write.
        if (m_calls->setRts(fd, settings.config.rtsAfterSend) != 0)
            return refuse(QCoreApplication::translate(
                              "DirectionControl",
                              "%1 has no RTS line this program can switch; if its driver has RS485 "
                              "mode use rs485 kernel, else leave rs485 off")
                              .arg(portLabel));
        break;
    }
    // Reached only on success. After Off or a refusal m_fd stays -1, so handlesWrites() is false
    // and finish() touches no line.
    m_fd = fd;
    m_mode = settings.rs485;
    m_config = settings.config;
    return true;
}

void DirectionControl::finish()
{
    if (m_fd >= 0 && m_mode == Rs485Mode::Kernel)
        m_calls->setRs485(m_fd, m_saved);
    m_fd = -1;
    m_mode = Rs485Mode::Off;
}

int DirectionControl::write(const QByteArray& data)
{
    if (int code = m_calls->setRts(m_fd, m_config.rtsOnSend); code != 0)
        return code;
    if (m_config.delayBeforeSendMs > 0)
        m_calls->pauseMs(m_config.delayBeforeSendMs);
    int code = m_calls->write(m_fd, data);
    // The line goes back to receiving even after a failed write, or the module's bus stays blocked.
    if (code == 0)
        code = m_calls->drain(m_fd);
    if (code == 0 && m_config.delayAfterSendMs > 0)
        m_calls->pauseMs(m_config.delayAfterSendMs);
    const int back = m_calls->setRts(m_fd, m_config.rtsAfterSend);
    // The first failure wins; a failed switch back is reported only when the bytes went out.
    return code != 0 ? code : back;
}

QString DirectionControl::driverReport(LineCalls& calls, int fd)
{
    serial_rs485 s{};
    if (calls.getRs485(fd, &s) != 0)
        return QCoreApplication::translate("DirectionControl", "no RS485 mode in its driver");
    return driverText(s);
}

} // namespace telvora
