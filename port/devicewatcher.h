#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>
#include <QTimer>

namespace telvora {

/// Tells when serial devices may have come or gone: watches the folders where they show up
/// and reports a burst of changes (udev renames, links, permissions) as one `changed()`.
/// No polling: it sleeps until the kernel reports a change.
class DeviceWatcher final : public QObject {
    Q_OBJECT
public:
    /// Folders to watch. A missing folder is watched through its nearest existing parent, so
    /// its appearance is seen (/dev/serial/by-id exists only while an adapter is plugged in).
    struct Folders {
        QStringList wanted;
    };
    /// The system's folders: /dev/serial/by-id, /dev and the virtual port folder.
    static Folders systemFolders();

    static constexpr int kDefaultCoalesceMs = 150;

    explicit DeviceWatcher(QObject* parent = nullptr);
    DeviceWatcher(Folders folders, int coalesceMs, QObject* parent = nullptr);

    /// The folders watched now.
    QStringList watched() const { return m_watcher.directories(); }

signals:
    /// Something changed in a watched folder; emitted at most once per coalescing interval.
    void changed();

private:
    void updateWatches();
    void onDirectoryChanged();

    QStringList m_wanted;
    QFileSystemWatcher m_watcher;
    QTimer m_coalesce;
};

} // namespace telvora
