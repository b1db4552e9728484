#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

#include <array>

namespace telvora::selftest::testing {

/// A module of the monitor protocol for the fake port: answers each command frame at once.
struct TinyModule {
    QString address = QStringLiteral("01");
    // P0 81: lines 1 and 8 inputs; P1 outputs; P2 F0: 17-20 outputs; P4 and P5 inputs.
    std::array<quint8, 5> direction{0x81, 0x00, 0xF0, 0xFF, 0xFF};
    std::array<quint8, 5> inputs{0xFE, 0xFF, 0x0F, 0x00, 0xFF};
    std::array<quint8, 5> latch{0xFF, 0x0F, 0xFF, 0xFF, 0xFF};
    /// Operation codes this module leaves unanswered.
    QSet<int> silentOperations;
    bool silent = false;

    static QString biosName() { return QStringLiteral("RIO-40 MODULE"); } // 13 characters
    static QString biosVersion() { return QStringLiteral("V1.2a"); }

    /// The reply with CR LF, or empty for no answer.
    QByteArray answer(const QByteArray& frame);
};

} // namespace telvora::selftest::testing
