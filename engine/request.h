#pragma once

#include "protocol/frame.h"
#include "traffic/framewords.h"

#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>

// What the unattended programs put on the line and what they take as its answer. A request
// names the reply it expects closely enough that a stale or stray reply is never taken for it.
namespace telvora::engine {

/// The reply a request waits for.
struct Expectation {
    traffic::Protocol protocol = traffic::Protocol::Monitor;
    QString target;    ///< "05"; "??" in the setup protocol
    QString operation; ///< the echoed operation: "4"; in the setup protocol the register, "05"
    QString parameter; ///< the echoed parameter where the module echoes one ("03"); empty: any
    int length = 0;    ///< characters of the reply text, without CR LF

    bool matches(const QString& reply) const;
};

/// A frame, the reply it expects and how long to wait for it.
struct Request {
    QString frame; ///< CR LF included
    Expectation expect;
    /// How long after the command has left the first byte of the reply may take.
    int patienceMs = 2500;
    /// The line's rate for this request; 0 keeps the rate the engine is open at.
    qint32 rate = 0;
};

/// Run-mode command `operation` to module `address` with `parameter` and `value` (0..99 each).
Request monitorRequest(int address, int operation, int parameter = 0, int value = 0);
/// Setup-mode read (`write` false) or write of register `reg`; `data` is the parameter field.
Request setupRequest(int reg, bool write, const QString& data = QStringLiteral("00"));

/// Two hexadecimal digits, nothing else.
std::optional<quint8> hexByte(const QString& text);
/// Ten hexadecimal digits: the bytes of P0, P1, P2, P4 and P5.
std::optional<std::array<quint8, 5>> portBytes(const QString& text);

} // namespace telvora::engine
