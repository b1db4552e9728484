#pragma once

#include <QList>
#include <QString>

namespace telvora {

/// A network port the user added, as remembered for every program.
struct NetworkPortEntry {
    QString name;    ///< "tcp://gw1:4001"
    QString address; ///< what the host resolved to when last connected; empty when unknown
};

/// The network ports added with "Add network port...", shared by the programs: a settings
/// file "network-ports" beside the programs' own. Invalid names read back are left out.
class NetworkPortBook {
public:
    static QList<NetworkPortEntry> entries();
    /// Adds `name` or updates its address.
    static void remember(const NetworkPortEntry& entry);
    static void forget(const QString& name);
    /// The details text of a network port: its kind, host, port and the resolved address.
    static QString details(const QString& name);
};

} // namespace telvora
