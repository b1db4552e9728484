#include "bridge/modbusserver.h"

#include "bridge/buspoller.h"
#include "protocol/outsidetext.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <modbus/modbus.h>

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace telvora::bridge {

namespace {

struct ModbusText {
    Q_DECLARE_TR_FUNCTIONS(ModbusText)
};

// The map: every register and bit the server has, per unit.
constexpr int kLines = module::kLineCount;
constexpr int kLevelRegisters = module::kPortCount;    // 0-4: port levels
constexpr int kDirectionRegisters = module::kPortCount; // 5-9: directions
constexpr int kOnlineRegister = kLevelRegisters + kDirectionRegisters;
constexpr int kStatusRegister = kOnlineRegister + 1;
constexpr int kInputRegisters = kStatusRegister + 1;

constexpr int kMbapBytes = 7; // transaction, protocol, length, unit
constexpr int kMaxPduBytes = MODBUS_TCP_MAX_ADU_LENGTH - kMbapBytes;
/// Requests of one client waiting for the bus; more are not read until they are answered.
constexpr int kMaxPendingPerClient = 16;
/// Bytes kept of a client that sends faster than it is served.
constexpr qint64 kReadBufferBytes = 16 * MODBUS_TCP_MAX_ADU_LENGTH;

quint16 word(const QByteArray& frame, int at)
{
    return quint16(quint8(frame[at]) << 8 | quint8(frame[at + 1]));
}

/// Quantities the Modbus application protocol allows per function.
constexpr int kMaxReadBits = 2000;     // 0x7D0, functions 1 and 2
constexpr int kMaxReadRegisters = 125; // 0x7D, function 4
constexpr int kMaxWriteBits = 1968;    // 0x7B0, function 15

/// What is wrong with a request of a function we serve, as its exception code, checked in
/// the order of the Modbus application protocol: the quantity or value first (03), then
/// whether the addresses are in the map (02); -1 when it may be carried out.
int requestFault(const QByteArray& request)
{
    const int function = quint8(request[kMbapBytes]);
    switch (function) {
    case MODBUS_FC_READ_COILS:
    case MODBUS_FC_READ_DISCRETE_INPUTS:
    case MODBUS_FC_READ_INPUT_REGISTERS:
    case MODBUS_FC_WRITE_SINGLE_COIL:
    case MODBUS_FC_WRITE_MULTIPLE_COILS:
        break;
    default:
        // Nothing more of an unknown function is read: its request may be this short.
        return MODBUS_EXCEPTION_ILLEGAL_FUNCTION;
    }
    // Each function served has an address and a quantity or value (and a byte count for 15).
    if (request.size() < kMbapBytes + (function == MODBUS_FC_WRITE_MULTIPLE_COILS ? 6 : 5))
        return MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE;
    const int first = word(request, kMbapBytes + 1);
    const int second = word(request, kMbapBytes + 3); // quantity, or a single coil's value
    int limit = 0;
    int mapSize = kLines;
    switch (function) {
    case MODBUS_FC_READ_COILS:
    case MODBUS_FC_READ_DISCRETE_INPUTS:
        limit = kMaxReadBits;
        break;
    case MODBUS_FC_READ_INPUT_REGISTERS:
        limit = kMaxReadRegisters;
        mapSize = kInputRegisters;
        break;
    case MODBUS_FC_WRITE_SINGLE_COIL:
        if (second != 0xFF00 && second != 0x0000)
            return MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE;
        return first < kLines ? -1 : MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS;
    case MODBUS_FC_WRITE_MULTIPLE_COILS: {
        const int dataBytes = (second + 7) / 8;
        if (second < 1 || second > kMaxWriteBits || quint8(request[kMbapBytes + 5]) != dataBytes ||
            request.size() < kMbapBytes + 6 + dataBytes)
            return MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE;
        limit = kMaxWriteBits;
        break;
    }
    default:
        return MODBUS_EXCEPTION_ILLEGAL_FUNCTION;
    }
    if (second < 1 || second > limit)
        return MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE;
    return first + second <= mapSize ? -1 : MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS;
}

/// Bits of a write multiple coils request: the byte count's data, least significant bit first.
bool bitAt(const QByteArray& request, int index)
{
    constexpr int kDataAt = kMbapBytes + 6;
    return quint8(request[kDataAt + index / 8]) >> (index % 8) & 1;
}

} // namespace

class ModbusServer::Client {
public:
    quint64 id = 0;
    QPointer<QTcpSocket> socket;
    QString peer;
    QByteArray buffer;
    QTimer idle;
    int pending = 0;
};

ModbusServer::ModbusServer(BusPoller& poller, ModbusSettings settings, Log log, QObject* parent)
    : QObject(parent), m_poller(poller), m_settings(settings), m_log(std::move(log))
{
    // A context that never connects: it parses what it is handed and builds the replies.
    m_ctx = modbus_new_tcp(nullptr, 0);
    int fds[2];
    if (m_ctx && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) == 0) {
        m_libFd = fds[0];
        m_ourFd = fds[1];
        modbus_set_socket(m_ctx, m_libFd);
        // Whole requests only are handed over: a request shorter than its function says is
        // malformed, and must not hold the event loop.
        modbus_set_indication_timeout(m_ctx, 0, 1000);
        modbus_set_byte_timeout(m_ctx, 0, 1000);
    }
    m_server.setMaxPendingConnections(m_settings.maxClients);
    connect(&m_server, &QTcpServer::newConnection, this, &ModbusServer::onNewConnection);
}

ModbusServer::~ModbusServer()
{
    close();
    if (m_ctx)
        modbus_free(m_ctx);
    if (m_libFd >= 0)
        ::close(m_libFd);
    if (m_ourFd >= 0)
        ::close(m_ourFd);
}

bool ModbusServer::listen(QString* error)
{
    if (!m_ctx || m_libFd < 0) {
        *error = ModbusText::tr("modbus: the Modbus library could not be set up");
        return false;
    }
    if (!m_server.listen(m_settings.address, m_settings.port)) {
        *error = ModbusText::tr("modbus.listen: cannot listen on %1 port %2: %3")
                     .arg(m_settings.address.toString())
                     .arg(m_settings.port)
                     .arg(m_server.errorString());
        return false;
    }
    return true;
}

void ModbusServer::close()
{
    m_server.close();
    auto clients = std::move(m_clients);
    for (auto& [id, client] : clients) {
        if (client->socket)
            client->socket->abort();
    }
}

void ModbusServer::onNewConnection()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        const QString peer =
            ModbusText::tr("%1 port %2").arg(socket->peerAddress().toString()).arg(socket->peerPort());
        if (int(m_clients.size()) >= m_settings.maxClients) {
            m_log(ModbusText::tr("modbus: refused %1: %2 clients are connected")
                      .arg(peer)
                      .arg(m_clients.size()));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto client = std::make_unique<Client>();
        Client& c = *client;
        c.id = m_nextClient++;
        c.socket = socket;
        c.peer = peer;
        socket->setParent(this);
        socket->setReadBufferSize(kReadBufferBytes);
        c.idle.setSingleShot(true);
        c.idle.setInterval(m_settings.idleMs);
        const quint64 id = c.id;
        connect(&c.idle, &QTimer::timeout, this, [this, id] {
            if (const auto it = m_clients.find(id); it != m_clients.end())
                drop(*it->second, ModbusText::tr("idle for %1 s").arg(m_settings.idleMs / 1000.0));
        });
        connect(socket, &QTcpSocket::readyRead, this, [this, id] {
            if (const auto it = m_clients.find(id); it != m_clients.end())
                serve(*it->second);
        });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, id] {
            if (const auto it = m_clients.find(id); it != m_clients.end())
                serve(*it->second);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, id] {
            if (const auto it = m_clients.find(id); it != m_clients.end()) {
                it->second->socket->deleteLater();
                m_clients.erase(it);
            }
        });
        c.idle.start();
        m_clients.emplace(id, std::move(client));
    }
}

void ModbusServer::drop(Client& client, const QString& why)
{
    m_log(ModbusText::tr("modbus: closed %1: %2").arg(client.peer, why));
    const quint64 id = client.id;
    if (client.socket) {
        client.socket->disconnect(this);
        client.socket->abort();
        client.socket->deleteLater();
    }
    m_clients.erase(id);
}

void ModbusServer::serve(Client& client)
{
    const quint64 id = client.id;
    if (!client.socket)
        return;
    client.buffer += client.socket->read(qMax<qint64>(0, kReadBufferBytes - client.buffer.size()));
    // A client that does not take its replies, or waits for many writes, is not read further
    // until it does: its bytes wait in the socket, bounded by the read buffer.
    while (client.pending < kMaxPendingPerClient && client.socket->bytesToWrite() < kReadBufferBytes &&
           client.buffer.size() >= kMbapBytes) {
        // The header says how long the request is; libmodbus gets it whole.
        const int length = word(client.buffer, 4);
        if (word(client.buffer, 2) != 0 || length < 2 || length > kMaxPduBytes + 1) {
            drop(client, ModbusText::tr("not a Modbus TCP request (%1)")
                             .arg(QString::fromLatin1(client.buffer.left(kMbapBytes).toHex(' '))));
            return;
        }
        const int size = 6 + length;
        if (client.buffer.size() < size)
            break;
        const QByteArray frame = client.buffer.left(size);
        client.buffer.remove(0, size);
        client.idle.start();
        handle(client, frame);
        if (m_clients.find(id) == m_clients.end())
            return; // dropped
    }
}

void ModbusServer::handle(Client& client, const QByteArray& frame)
{
    // Anything libmodbus left unread of an earlier request goes first.
    char scrap[MODBUS_TCP_MAX_ADU_LENGTH];
    while (::recv(m_libFd, scrap, sizeof scrap, MSG_DONTWAIT) > 0) {
    }
    if (::send(m_ourFd, frame.constData(), size_t(frame.size()), MSG_NOSIGNAL) != frame.size()) {
        drop(client, ModbusText::tr("the request could not be handed over: %1").arg(qt_error_string(errno)));
        return;
    }
    uint8_t raw[MODBUS_TCP_MAX_ADU_LENGTH];
    const int size = modbus_receive(m_ctx, raw);
    while (::recv(m_libFd, scrap, sizeof scrap, MSG_DONTWAIT) > 0) {
    }
    if (size <= 0) {
        // Shorter than its function says, or a header that lies about its length.
        drop(client,
             ModbusText::tr("malformed request (%1)").arg(QString::fromLatin1(frame.left(32).toHex(' '))));
        return;
    }
    const QByteArray request(reinterpret_cast<const char*>(raw), size);
    const int index = indexOfUnit(quint8(request[6]));
    if (index < 0) {
        reply(client, request, MODBUS_EXCEPTION_GATEWAY_PATH);
        return;
    }
    const int function = quint8(request[7]);
    // A request that is wrong in itself is told so whatever the module's state.
    if (const int fault = requestFault(request); fault >= 0) {
        reply(client, request, fault);
        return;
    }
    const ModuleState state = m_poller.state(index);
    // Of a module that does not answer only its online and status registers can be read.
    if (!state.online && !(function == MODBUS_FC_READ_INPUT_REGISTERS && word(request, 8) >= kOnlineRegister)) {
        reply(client, request, MODBUS_EXCEPTION_GATEWAY_TARGET);
        return;
    }
    if (function != MODBUS_FC_WRITE_SINGLE_COIL && function != MODBUS_FC_WRITE_MULTIPLE_COILS) {
        reply(client, request, -1);
        return;
    }
    const int first = word(request, 8);
    const bool single = function == MODBUS_FC_WRITE_SINGLE_COIL;
    const int count = single ? 1 : word(request, 10);
    std::vector<int> lines;
    std::vector<bool> levels;
    for (int i = 0; i < count; ++i) {
        const int line = first + i + 1;
        if (!state.lines.at(size_t(line - 1)).output) {
            reply(client, request, MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS);
            return;
        }
        lines.push_back(line);
        levels.push_back(single ? word(request, 10) == 0xFF00 : bitAt(request, i));
    }
    write(client, index, request, lines, levels);
}

int ModbusServer::indexOfUnit(int unit) const
{
    for (int i = 0; i < m_poller.moduleCount(); ++i) {
        if (m_poller.entry(i).address == unit)
            return i;
    }
    return -1;
}

void ModbusServer::write(Client& client, int index, const QByteArray& request, const std::vector<int>& lines,
                         const std::vector<bool>& levels)
{
    // Answered once the bus has ended every line's request.
    struct Pending {
        size_t left;
        int exception = -1;
    };
    const auto pending = std::make_shared<Pending>(Pending{lines.size()});
    const quint64 id = client.id;
    const auto ended = [this, self = QPointer<ModbusServer>(this), id, request, pending](int exception) {
        if (exception >= 0 && pending->exception < 0)
            pending->exception = exception;
        if (--pending->left > 0 || !self)
            return;
        const auto it = m_clients.find(id);
        if (it == m_clients.end())
            return; // gone before the bus confirmed
        Client& c = *it->second;
        --c.pending;
        reply(c, request, pending->exception);
        serve(c);
    };
    ++client.pending;
    for (size_t i = 0; i < lines.size(); ++i) {
        const bool asked = levels[i];
        Wording why; // a refusal is the exception below, not a text
        const bool queued =
            m_poller.request(LineCommand{index, lines[i], asked}, &why, [ended, asked](const SwitchOutcome& o) {
                if (!o.answered)
                    ended(MODBUS_EXCEPTION_GATEWAY_TARGET);
                else
                    ended(o.level == int(asked) ? -1 : MODBUS_EXCEPTION_SLAVE_OR_SERVER_FAILURE);
            });
        if (!queued) {
            // The rest is not asked for; the reply waits for what is on its way.
            for (size_t j = i; j < lines.size(); ++j)
                QTimer::singleShot(0, this, [ended] { ended(MODBUS_EXCEPTION_GATEWAY_TARGET); });
            return;
        }
    }
}

void ModbusServer::reply(Client& client, const QByteArray& request, int exception)
{
    ++m_answered[{quint8(request[kMbapBytes]), exception}];
    if (!client.socket)
        return;
    if (exception >= 0) {
        // Built here, not by libmodbus, which adds 0x80 to the function code: a request whose
        // code has the top bit set already (0x81) would get a reply without it (0x01) that
        // reads as a good one. Such a code, reserved for exception replies, is answered with
        // exception 01 and the code as it came, its top bit set.
        QByteArray bytes = request.left(kMbapBytes + 1);
        bytes[4] = 0;
        bytes[5] = 3; // unit, function, exception code
        bytes[kMbapBytes] = char(quint8(request[kMbapBytes]) | 0x80);
        bytes.append(char(exception));
        client.socket->write(bytes);
        return;
    }
    // The unit's map, filled from the bus's state.
    const int index = indexOfUnit(quint8(request[6]));
    const engine::ModuleState& read = m_poller.reading(index);
    const ModuleState state = m_poller.state(index);
    modbus_mapping_t* map = modbus_mapping_new(kLines, kLines, 0, kInputRegisters);
    for (int k = 1; k <= kLines; ++k) {
        const int port = module::portOfLine(k);
        const int bit = module::bitOfLine(k);
        map->tab_bits[k - 1] = read.outputs[size_t(port)] >> bit & 1;
        map->tab_input_bits[k - 1] = read.inputs[size_t(port)] >> bit & 1;
    }
    for (int p = 0; p < module::kPortCount; ++p) {
        map->tab_input_registers[p] = read.inputs[size_t(p)];
        map->tab_input_registers[kLevelRegisters + p] = read.directions[size_t(p)];
    }
    map->tab_input_registers[kOnlineRegister] = state.online ? 1 : 0;
    map->tab_input_registers[kStatusRegister] = state.status == QLatin1String("Ready") ? 0 : 1;
    modbus_reply(m_ctx, reinterpret_cast<const uint8_t*>(request.constData()), int(request.size()), map);
    modbus_mapping_free(map);
    char bytes[MODBUS_TCP_MAX_ADU_LENGTH];
    const ssize_t n = ::recv(m_ourFd, bytes, sizeof bytes, MSG_DONTWAIT);
    if (n > 0)
        client.socket->write(bytes, n);
}

} // namespace telvora::bridge
