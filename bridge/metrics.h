#pragma once

#include <QByteArray>
#include <QString>

#include <map>
#include <utility>

namespace telvora::bridge {

class BusPoller;

/// The bridge's own figures besides the poller's.
struct BridgeFigures {
    QString bus;
    bool hasBroker = false;
    bool brokerConnected = false;
    quint64 brokerReconnects = 0;
    /// Modbus requests answered by function and exception (-1: none); null without the server.
    const std::map<std::pair<int, int>, quint64>* modbus = nullptr;
    int webClients = 0;
    quint64 webMalformed = 0;
    quint64 webRefused = 0; ///< connections turned away at maxClients
    quint64 webDropped = 0; ///< viewers dropped for not reading
};

/// The process as Prometheus' client libraries describe it: resident memory, CPU seconds,
/// start time; read from /proc.
struct ProcessFigures {
    double residentBytes = 0;
    double cpuSeconds = 0;
    double startTimeSeconds = 0;
    int openFds = 0;
};
ProcessFigures processFigures();

/// Every metric in Prometheus' text format (version 0.0.4).
QByteArray metricsText(const BusPoller& poller, const BridgeFigures& bridge, const ProcessFigures& process);

} // namespace telvora::bridge
