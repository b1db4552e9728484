#include "port/portlist.h"

#include "port/netaddress.h"
#include "port/networkportbook.h"

#include <QSerialPortInfo>
#include <QSet>

namespace telvora::ports {

namespace {

// Names are few and the lists are made on the GUI thread only.
QSet<QString>& listedNames()
{
    static QSet<QString> names;
    return names;
}

} // namespace

void discoverPorts(QStringList& list, const PortRoots& roots)
{
    // Network ports are not probed (that would connect to every gateway): the ones listed stay,
    // the remembered ones join them.
    QStringList network;
    for (const QString& listed : std::as_const(list)) {
        if (net::isNetworkPortName(listed))
            network << listed;
    }
    for (const NetworkPortEntry& e : NetworkPortBook::entries()) {
        if (!network.contains(e.name))
            network << e.name;
    }
    list.removeIf([](const QString& listed) { return net::isNetworkPortName(listed); });
    discoverSystemPorts(list, roots);
    for (const QString& name : std::as_const(network))
        list.insert(sortedInsertPosition(list, name), name);
}

void discoverSystemPorts(QStringList& list, const PortRoots& roots)
{
    const QStringList offered = candidatePortNames(roots);
    QStringList offeredNames;
    for (const QString& text : offered)
        offeredNames << portNameOf(text);
    QStringList candidates = offered;
    for (const QString& listed : QStringList(list)) {
        if (offered.contains(listed))
            continue;
        if (offeredNames.contains(portNameOf(listed)))
            list.removeAll(listed); // the same port under its new text
        else
            candidates << listed;
    }
    refreshPortList(list, candidates, [&roots](const QString& name) { return probePort(name, roots); });
    for (const QString& text : std::as_const(list))
        listedNames().insert(portNameOf(text));
}

bool wasListed(const QString& portName)
{
    return listedNames().contains(portNameOf(portName));
}

void discoverPorts(QStringList& list, QHash<QString, QString>& details, const PortRoots& roots)
{
    discoverPorts(list, roots);
    details.clear();
    const QList<QSerialPortInfo> known = QSerialPortInfo::availablePorts(); // one udev walk for the list
    for (const QString& text : std::as_const(list))
        details.insert(text, net::isNetworkPortName(text) ? NetworkPortBook::details(text)
                                                          : detailsText(portFacts(text, roots, known)));
}

} // namespace telvora::ports
