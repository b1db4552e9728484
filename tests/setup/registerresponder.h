#pragma once

#include <QByteArray>
#include <QString>

#include <array>

namespace telvora::setup::testing {

/// Answers setup commands from a register file, like a module in setup mode: a read
/// returns the register, a write stores its data and returns the register. Silent once
/// `answerLimit` frames have been answered (negative = no limit).
struct RegisterResponder {
    QString biosName = QStringLiteral("TELVORA-IO40 ");
    QString biosVersion = QStringLiteral("V1.02");
    QString status = QStringLiteral("00");
    QString id = QStringLiteral("1A");
    int baudIndex = 3;
    std::array<quint8, 10> bytes{0x3C, 0x00, 0xF0, 0xFF, 0xFF, 0xFF, 0x0F, 0xFF, 0x81, 0xFF};
    int answerLimit = -1;
    int answered = 0;

    QByteArray operator()(const QByteArray& frame)
    {
        if (answerLimit >= 0 && answered >= answerLimit)
            return {};
        if (frame.size() != 13 || frame[0] != '*')
            return {};
        const int reg = frame.mid(1, 2).toInt();
        const bool write = frame[4] == '1';
        const QByteArray data = frame.mid(6, 2);
        ++answered;
        if (reg == 0)
            return "*??:E00,00=" + (biosName + QLatin1Char(' ') + biosVersion).toLatin1() + "\r\n";
        if (write) {
            if (reg == 2)
                id = QString::fromLatin1(data);
            else if (reg == 3)
                baudIndex = data.mid(1).toInt();
            else if (reg >= 4 && reg <= 13)
                bytes[reg - 4] = static_cast<quint8>(data.toUInt(nullptr, 16));
        }
        QByteArray value;
        if (reg == 1)
            value = status.toLatin1();
        else if (reg == 2)
            value = id.toLatin1();
        else if (reg == 3)
            value = "0" + QByteArray::number(baudIndex);
        else if (reg >= 4 && reg <= 13)
            value = QByteArray::number(bytes[reg - 4], 16).rightJustified(2, '0').toUpper();
        else
            return {};
        return "*??:E" + frame.mid(1, 2) + ",00=" + value + "\r\n";
    }
};

} // namespace telvora::setup::testing
