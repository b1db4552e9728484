#pragma once

#include <QByteArray>
#include <QString>

namespace telvora::sim {

/// The master side of a pseudo-terminal in raw mode; programs open its slave like a serial port.
class PseudoTerminal {
public:
    PseudoTerminal() = default;
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    /// Creates the pair. On failure returns false with the reason in `error`.
    bool open(QString* error = nullptr);
    void close();

    int masterFd() const { return m_master; }
    /// "/dev/pts/N"
    QString slavePath() const { return m_slavePath; }

    /// The bit rate the program on the slave side set (the master reports the slave's line
    /// settings); 0 for a rate without its own termios constant.
    qint32 lineRate() const;
    /// The bit rate of a termios speed constant (B9600 -> 9600); 0 for B0 and BOTHER.
    static qint32 bitRateOfSpeed(unsigned int speed);

    /// Writes all of `bytes` to the master; false when the pty is gone, or when nobody has
    /// read from the slave for a second while its buffer is full.
    bool write(const QByteArray& bytes);
    /// Waits up to `timeoutMs` for data and returns what is there (empty on time-out or
    /// while no program has the slave open).
    QByteArray read(int timeoutMs);

private:
    int m_master = -1;
    QString m_slavePath;
};

} // namespace telvora::sim
