#include "port/devicewatcher.h"

#include "port/portnames.h"

#include <QDir>
#include <QFileInfo>

namespace telvora {

namespace {

// The folder itself when it exists, else the closest parent that does.
QString nearestExisting(const QString& folder)
{
    QString path = QDir::cleanPath(folder);
    while (!QFileInfo(path).isDir()) {
        const QString parent = QFileInfo(path).path();
        if (parent == path)
            return {};
        path = parent;
    }
    return path;
}

} // namespace

DeviceWatcher::Folders DeviceWatcher::systemFolders()
{
    Folders folders;
    folders.wanted << QStringLiteral("/dev/serial/by-id") << QStringLiteral("/dev");
    // Made here when missing, so a simulator started later is seen; it is our own folder.
    const QString virtualPorts = ports::virtualPortDir(true);
    if (!virtualPorts.isEmpty())
        folders.wanted << virtualPorts;
    return folders;
}

DeviceWatcher::DeviceWatcher(QObject* parent) : DeviceWatcher(systemFolders(), kDefaultCoalesceMs, parent) {}

DeviceWatcher::DeviceWatcher(Folders folders, int coalesceMs, QObject* parent)
    : QObject(parent), m_wanted(std::move(folders.wanted))
{
    m_coalesce.setSingleShot(true);
    m_coalesce.setInterval(coalesceMs);
    connect(&m_coalesce, &QTimer::timeout, this, &DeviceWatcher::changed);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &DeviceWatcher::onDirectoryChanged);
    updateWatches();
}

void DeviceWatcher::updateWatches()
{
    QStringList paths;
    for (const QString& folder : std::as_const(m_wanted)) {
        const QString path = nearestExisting(folder);
        if (!path.isEmpty() && !paths.contains(path))
            paths << path;
    }
    const QStringList now = m_watcher.directories();
    QStringList gone;
    for (const QString& path : now) {
        if (!paths.contains(path))
            gone << path;
    }
    if (!gone.isEmpty())
        m_watcher.removePaths(gone);
    QStringList added;
    for (const QString& path : std::as_const(paths)) {
        if (!now.contains(path))
            added << path;
    }
    if (!added.isEmpty())
        m_watcher.addPaths(added);
}

void DeviceWatcher::onDirectoryChanged()
{
    // A wanted folder may have appeared or gone with this change.
    updateWatches();
    // The first change of a burst starts the interval; the rest fall into it.
    if (!m_coalesce.isActive())
        m_coalesce.start();
}

} // namespace telvora
