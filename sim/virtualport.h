#pragma once

#include <QString>

namespace telvora::sim {

/// The simulator's name in the virtual port folder: a symlink `<folder>/<name>` to the pty.
/// A hidden lock file beside it, held for the simulator's life and removed at its end, tells a
/// live simulator's link from one left behind by a simulator that was killed.
class VirtualPortLink {
public:
    VirtualPortLink() = default;
    ~VirtualPortLink();
    VirtualPortLink(const VirtualPortLink&) = delete;
    VirtualPortLink& operator=(const VirtualPortLink&) = delete;

    /// Registers `name` -> `target` in `folder`. Refuses a name in use by a live simulator
    /// and a link of another program whose device still exists. False with the reason in `error`.
    bool create(const QString& folder, const QString& name, const QString& target, QString* error);
    /// Removes the link if it still points to our device, and lets the name go.
    void remove();

    QString linkPath() const { return m_linkPath; }

    /// Names usable as a file in the folder: letters, digits, "-", "_", ".", not starting with ".".
    static bool isValidName(const QString& name);

private:
    QString m_linkPath;
    QString m_target;
    QByteArray m_lockPath;
    int m_lockFd = -1;
};

} // namespace telvora::sim
