#pragma once

#include "port/linesettings.h"

#include <QByteArray>
#include <QString>

#include <linux/serial.h>

namespace telvora {

/// The system calls that switch a line's direction. Tests put a fake in to see the sequence
/// without a board; each call returns 0 or the errno of its failure.
class LineCalls {
public:
    virtual ~LineCalls() = default;
    virtual int getRs485(int fd, serial_rs485* settings);
    virtual int setRs485(int fd, const serial_rs485& settings);
    /// RTS to the logical level `high`.
    virtual int setRts(int fd, bool high);
    /// All of `data`, however many write(2) calls that takes.
    virtual int write(int fd, const QByteArray& data);
    /// Returns once the driver has sent the last bit (tcdrain).
    virtual int drain(int fd);
    virtual void pauseMs(int ms);

    static LineCalls& system();
};

/// Drives one open line's direction as its LineSettings say: the driver's RS485 mode (read,
/// set, put back at the end) or RTS by hand around each write. Off does nothing.
class DirectionControl {
public:
    explicit DirectionControl(LineCalls& calls = LineCalls::system()) : m_calls(&calls) {}
    void setCalls(LineCalls& calls) { m_calls = &calls; }

    /// Takes over the direction of the line open on `fd`. False when its driver cannot, with
    /// the user's text naming `portLabel` and what to do in `error`; nothing is left changed.
    bool start(int fd, const LineSettings& settings, const QString& portLabel, QString* error);
    /// Puts back what start() changed. The descriptor must still be open; a failure (a device
    /// already gone) is ignored, as there is nothing left to put back.
    void finish();
    /// RTS by hand: this object writes, the port's own write must not.
    bool handlesWrites() const { return m_fd >= 0 && m_mode == Rs485Mode::Rts; }
    /// RTS to the send level, the delay before, the bytes, until the last bit is out, the delay
    /// after, RTS back. Blocks for the frame's time on the line. 0 or the errno of a failure.
    int write(const QByteArray& data);

    /// Whether the driver of the line open on `fd` has RS485 mode, and its settings: "RS485 mode
    /// off (RTS_ON_SEND=1,...)", or "no RS485 mode in its driver".
    static QString driverReport(LineCalls& calls, int fd);

private:
    LineCalls* m_calls;
    int m_fd = -1;
    Rs485Mode m_mode = Rs485Mode::Off;
    Rs485Config m_config;
    serial_rs485 m_saved{};
};

/// The driver's settings as the value type (rs485 kernel when its RS485 mode is on) and as text.
LineSettings settingsOf(const serial_rs485& settings);
QString driverText(const serial_rs485& settings);
/// The kernel's flags and delays for `config`, the driver's other flags kept from `from`.
serial_rs485 kernelRs485(const Rs485Config& config, const serial_rs485& from);

} // namespace telvora
