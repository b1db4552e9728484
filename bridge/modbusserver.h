#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpServer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

struct _modbus;

namespace telvora::bridge {

class BusPoller;

struct ModbusSettings {
    QHostAddress address = QHostAddress::LocalHost;
    quint16 port = 1502;
    int maxClients = 8;
    int idleMs = 60000;
};

/// The bus as a Modbus TCP server: unit id N is the module with address N. Reads are served
/// from the poller's state; a write goes to the bus queue and is answered once the module has
/// confirmed it. libmodbus parses every request and builds every reply; Qt carries the bytes,
/// in the event loop, one socket notifier per client and no thread.
class ModbusServer final : public QObject {
    Q_OBJECT
public:
    using Log = std::function<void(const QString& line)>;

    ModbusServer(BusPoller& poller, ModbusSettings settings, Log log, QObject* parent = nullptr);
    ~ModbusServer() override;

    bool listen(QString* error);
    /// The port listened on (the one given, or the one the system chose for port 0).
    quint16 port() const { return m_server.serverPort(); }
    int clientCount() const { return int(m_clients.size()); }
    /// Requests answered since the start, by function code and exception code (-1: none).
    const std::map<std::pair<int, int>, quint64>& answered() const { return m_answered; }
    /// Closes every connection and stops listening.
    void close();

private:
    class Client;

    void onNewConnection();
    /// Serves the complete requests in `client`'s buffer; false when it was closed.
    void serve(Client& client);
    void handle(Client& client, const QByteArray& frame);
    void reply(Client& client, const QByteArray& request, int exception);
    void write(Client& client, int index, const QByteArray& request, const std::vector<int>& lines,
               const std::vector<bool>& levels);
    int indexOfUnit(int unit) const;
    void drop(Client& client, const QString& why);

    BusPoller& m_poller;
    ModbusSettings m_settings;
    Log m_log;
    QTcpServer m_server;
    _modbus* m_ctx = nullptr;
    /// libmodbus reads requests from and writes replies to its end of this pair.
    int m_libFd = -1;
    int m_ourFd = -1;
    quint64 m_nextClient = 1;
    std::map<quint64, std::unique_ptr<Client>> m_clients;
    std::map<std::pair<int, int>, quint64> m_answered;
};

} // namespace telvora::bridge
