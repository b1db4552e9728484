#pragma once

#include "port/portnames.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace telvora::testing {

/// A machine's port folders in a temporary folder: dev, dev/serial/by-id, sys/class/tty and a
/// private virtual port folder. Devices are links to terminals the test opens itself, so no
/// device of the machine is ever touched.
class FakePortTree {
public:
    FakePortTree()
    {
        for (const char* sub : {"dev/serial/by-id", "sys/class/tty", "sys/bus/drivers", "virtual"})
            QDir().mkpath(m_dir.filePath(QLatin1String(sub)));
        ::chmod(QFile::encodeName(m_dir.filePath(QStringLiteral("virtual"))).constData(), 0700);
    }

    bool isValid() const { return m_dir.isValid(); }
    QString path(const QString& sub) const { return m_dir.filePath(sub); }

    ports::PortRoots roots() const
    {
        ports::PortRoots roots;
        roots.dev = path(QStringLiteral("dev"));
        roots.byId = path(QStringLiteral("dev/serial/by-id"));
        roots.sysTty = path(QStringLiteral("sys/class/tty"));
        roots.virtualDir = path(QStringLiteral("virtual"));
        return roots;
    }

    /// dev/<kernelName> -> target (a terminal's slave, or nothing for a vanished device).
    bool addDevice(const QString& kernelName, const QString& target)
    {
        return QFile::link(target, path(QStringLiteral("dev/") + kernelName));
    }
    /// dev/serial/by-id/<name> -> ../../<kernelName>, as udev makes it.
    bool addStableName(const QString& name, const QString& kernelName)
    {
        const QString link = path(QStringLiteral("dev/serial/by-id/") + name);
        QFile::remove(link);
        return QFile::link(QStringLiteral("../../") + kernelName, link);
    }
    /// sys/class/tty/<kernelName>/device/driver -> .../drivers/<driver>
    bool addDriver(const QString& kernelName, const QString& driver)
    {
        const QString device =
            path(QStringLiteral("sys/class/tty/") + kernelName + QStringLiteral("/device"));
        QDir().mkpath(device);
        QDir().mkpath(path(QStringLiteral("sys/bus/drivers/") + driver));
        return QFile::link(QStringLiteral("../../../../bus/drivers/") + driver,
                           device + QStringLiteral("/driver"));
    }
    /// virtual/<name> -> target, as a simulator or socat registers it.
    bool addVirtualPort(const QString& name, const QString& target)
    {
        return QFile::link(target, path(QStringLiteral("virtual/") + name));
    }

private:
    QTemporaryDir m_dir;
};

} // namespace telvora::testing
