/*
 * Keeps the list of network ports in a settings file of the user and builds the details text for
 * one of them. Nothing is held in memory: each call that needs the list reads it again, and a
 * change reads it whole, alters it and writes it back whole. Names go through net::parse() and
 * name() before they are compared, so different spellings of one port meet in a single entry.
 */
#include "port/networkportbook.h"

#include "port/netaddress.h"

#include <QCoreApplication>
#include <QSettings>

#include <algorithm>

namespace telvora {

namespace {

QSettings bookSettings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("telvora"),
                     QStringLiteral("network-ports"));
}

const QString kGroup = QStringLiteral("ports");

} // namespace

QList<NetworkPortEntry> NetworkPortBook::entries()
{
    QSettings s = bookSettings();
    QList<NetworkPortEntry> out;
    const int n = s.beginReadArray(kGroup);
    for (int i = 0; i < n; ++i) {
        s.setArrayIndex(i);
        const std::optional<net::Address> a = net::parse(s.value(QStringLiteral("name")).toString());
        if (!a)
            continue;
        // The canonical name, so one gateway is listed once however it was typed.
        if (std::any_of(out.cbegin(), out.cend(),
                        [&](const NetworkPortEntry& e) { return e.name == a->name(); }))
            continue;
        out.append({a->name(), s.value(QStringLiteral("address")).toString()});
    }
    s.endArray();
    return out;
}

static void write(const QList<NetworkPortEntry>& list)
{
    QSettings s = bookSettings();
    // Otherwise going from three entries to two would leave the keys of the third in the file.
    s.remove(kGroup);
    s.beginWriteArray(kGroup, int(list.size()));
    for (int i = 0; i < list.size(); ++i) {
        s.setArrayIndex(i);
        s.setValue(QStringLiteral("name"), list.at(i).name);
        s.setValue(QStringLiteral("address"), list.at(i).address);
    }
    s.endArray();
}

// A name that does not parse is ignored. For a known port the address is replaced even by an empty
// one.
void NetworkPortBook::remember(const NetworkPortEntry& entry)
{
    const std::optional<net::Address> a = net::parse(entry.name);
    if (!a)
        return;
    QList<NetworkPortEntry> list = entries();
    const auto it = std::find_if(list.begin(), list.end(),
                                 [&](const NetworkPortEntry& e) { return e.name == a->name(); });
    if (it != list.end())
        it->address = entry.address;
    else
        list.append({a->name(), entry.address});
    write(list);
}

void NetworkPortBook::forget(const QString& name)
{
    const std::optional<net::Address> a = net::parse(name);
    QList<NetworkPortEntry> list = entries();
    // A name that does not parse removes nothing, though the list is still written back, without
    // any invalid or repeated entries it had.
    list.removeIf([&](const NetworkPortEntry& e) { return a && e.name == a->name(); });
    write(list);
}

// The port need not be in the book: the address line is then just missing. A name that does not
// parse gives an empty text.
QString NetworkPortBook::details(const QString& name)
{
    const std::optional<net::Address> a = net::parse(name);
    if (!a)
        return {};
    QString text = QCoreApplication::translate("PortDetails", "Network port (%1)\nHost: %2\nPort: %3")
                       .arg(a->kindText(), a->host)
                       .arg(a->port);
    for (const NetworkPortEntry& e : entries()) {
        if (e.name == a->name() && !e.address.isEmpty())
            text += QCoreApplication::translate("PortDetails", "\nAddress: %1").arg(e.address);
    }
    if (a->kind == net::Kind::Raw)
        text += QCoreApplication::translate("PortDetails", "\nThe bit rate is set in the gateway");
    return text;
}

} // namespace telvora
