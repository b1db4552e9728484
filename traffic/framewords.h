#pragma once

#include "protocol/wording.h"

#include <QString>

// A frame of either protocol in words, for the traffic view and the logs. Commands of the two
// protocols look alike, so a command is read by the protocol the program speaks; replies
// differ in shape ("*AA:E<op>" against "*??:E<register>") and are read by their shape.
namespace telvora::traffic {

enum class Protocol {
    None,    ///< no decoding
    Monitor, ///< the run-mode protocol: "*AA:O,PP=VV"
    Setup,   ///< the register protocol of a module in setup mode: "*RR:O,DD=00"
};

/// `frame` (a command, CR LF allowed at its end, or a reply) in words; empty when it does not
/// parse as a frame the module knows. Never a guess: a field out of range gives nothing. Logs
/// keep the English words; a view asks for the reader's.
QString frameWords(Protocol protocol, const QString& frame, Speech speech = Speech::English);

/// A text for the eye: CR as "\r", LF as "\n", other bytes below 0x20 and 0x7F as "\xHH".
QString visibleText(const QString& text);

/// Which bits of a direction byte are inputs, with their lines: "bits 4-7 input (lines 21-24)",
/// "all output". `portIndex` 0..4.
QString directionWords(int portIndex, quint8 direction, Speech speech = Speech::English);

} // namespace telvora::traffic
