#pragma once

#include "sim/faults.h"
#include "sim/module.h"

#include <QList>
#include <QStringList>

#include <optional>
#include <vector>

namespace telvora::sim {

/// One module on the line with what the line keeps for it: its fault switches, its reply
/// count for the drop switch, and whether a reply of it is still on its way.
struct Station {
    Module* module = nullptr;
    Faults faults;
    ReplyShaper shaper;
    bool replyPending = false;   // a module cannot take a command while its reply is due
    qint64 droppedWhileBusy = 0; // commands it missed that way
};

/// The modules on one RS485 line: which of them hear a frame and whose reply goes out.
/// Plain logic; the pty server moves the bytes.
class Bus {
public:
    /// The modules are not owned. At least one.
    explicit Bus(const QList<Module*>& modules);

    int size() const { return int(m_stations.size()); }
    Station& station(int index) { return m_stations.at(size_t(index)); }
    const Station& station(int index) const { return m_stations.at(size_t(index)); }

    struct Delivery {
        int station = -1; // whose reply goes out; -1 = nobody answers
        QByteArray reply;
        quint8 idCode = 0;               // the sender's ID code when the frame came, a written one aside
        QList<int> configurationChanged; // stations whose registers the frame wrote
    };

    /// Hands `frame` (without terminator), sent while the line runs at `lineRate` bit/s, to
    /// every module that listens at that rate and is addressed by it; each acts on it as on
    /// a real line. A module whose reply is still pending misses it (counted). One reply goes
    /// out: a setup-mode module's, else the first in bus order.
    Delivery deliver(const QByteArray& frame, qint32 lineRate);

    /// The first station whose stored ID code is `idCode`, or -1.
    int stationWithIdCode(quint8 idCode) const;
    /// The station in setup mode, or -1.
    int stationInSetupMode() const;

private:
    std::vector<Station> m_stations;
};

/// A module of the command line, "ID[@RATE]": ID "01".."32" is its stored ID code, RATE one
/// of the module's bit rates (default 9600); the other registers hold the factory set-up.
/// Nothing, with the reason in `error`, for a malformed value.
std::optional<Configuration> parseModuleOption(const QString& text, QString* error);
/// Every --module value in order; a second module with the same ID is refused.
std::optional<QList<Configuration>> parseModuleOptions(const QStringList& values, QString* error);

} // namespace telvora::sim
