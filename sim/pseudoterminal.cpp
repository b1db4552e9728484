/*
 * Creates a pseudo-terminal and moves raw bytes through its non-blocking master end. open() sets
 * the master descriptor and the slave path together and close() resets both, so an object can be
 * opened again. Writing and reading wait in poll() rather than in the transfer itself, and the
 * line rate is looked up from the speed in the line settings.
 */
#include "sim/pseudoterminal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace telvora::sim {

PseudoTerminal::~PseudoTerminal()
{
    close();
}

bool PseudoTerminal::open(QString* error)
{
    // An earlier pair goes first, so a failed open leaves the object closed, not on the old pair.
    close();
    const int fd = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (fd < 0 || ::grantpt(fd) != 0 || ::unlockpt(fd) != 0) {
        // errno is read before ::close below, which may overwrite it.
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    // Raw mode switches off echo, line buffering and the CR and LF translations, which would alter
    // frames that end in CR LF.
    struct termios tio {};
    if (::tcgetattr(fd, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(fd, TCSANOW, &tio);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    m_master = fd;
    m_slavePath = QString::fromLocal8Bit(::ptsname(fd));
    return true;
}

void PseudoTerminal::close()
{
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
    m_slavePath.clear();
}

qint32 PseudoTerminal::bitRateOfSpeed(unsigned int speed)
{
    // A termios speed constant is a code that need not equal its bit rate, hence a table instead
    // of a cast.
    struct Row {
        speed_t speed;
        qint32 rate;
    };
    static constexpr Row kRows[] = {
        {B50, 50},           {B75, 75},           {B110, 110},         {B134, 134},
        {B150, 150},         {B200, 200},         {B300, 300},         {B600, 600},
        {B1200, 1200},       {B1800, 1800},       {B2400, 2400},       {B4800, 4800},
        {B9600, 9600},       {B19200, 19200},     {B38400, 38400},     {B57600, 57600},
        {B115200, 115200},   {B230400, 230400},   {B460800, 460800},   {B500000, 500000},
        {B576000, 576000},   {B921600, 921600},   {B1000000, 1000000}, {B1152000, 1152000},
        {B1500000, 1500000}, {B2000000, 2000000}, {B2500000, 2500000}, {B3000000, 3000000},
        {B3500000, 3500000}, {B4000000, 4000000},
    };
    for (const Row& row : kRows) {
        if (row.speed == speed)
            return row.rate;
    }
    return 0;
}

qint32 PseudoTerminal::lineRate() const
{
    struct termios tio {};
    if (m_master < 0 || ::tcgetattr(m_master, &tio) != 0)
        return 0;
    return bitRateOfSpeed(::cfgetospeed(&tio));
}

bool PseudoTerminal::write(const QByteArray& bytes)
{
    // A short write goes on from here, so false can come after part of `bytes` is already out.
    // EINTR just tries again.
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno == EAGAIN) {
            // Nobody drains the slave: give up after a second without progress
            // instead of blocking the caller for ever.
            struct pollfd p {
                m_master, POLLOUT, 0
            };
            if (::poll(&p, 1, 1000) == 0)
                return false;
        } else if (n < 0 && errno != EINTR) {
            return false;
        }
    }
    return true;
}

QByteArray PseudoTerminal::read(int timeoutMs)
{
    struct pollfd p {
        m_master, POLLIN, 0
    };
    // A hang-up without data reports no POLLIN and gives an empty result, possibly well before the
    // time-out.
    if (::poll(&p, 1, timeoutMs) <= 0 || !(p.revents & POLLIN))
        return {};
    char buf[4096];
    const ssize_t n = ::read(m_master, buf, sizeof buf);
    return n > 0 ? QByteArray(buf, int(n)) : QByteArray();
}

} // namespace telvora::sim
