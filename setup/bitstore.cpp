/*
 * Converts configuration bytes to single flags and back, and derives the names and captions of the
 * controls that show them. One fixed table ties each port and kind to its register and is what
 * lookups go through. BitStore holds the flags; pack and unpack use the same numbering, so bit i
 * of a byte is flag i in both directions.
 */
#include "setup/bitstore.h"

#include <QCoreApplication>

namespace telvora::setup {

QString ByteFamily::boxName() const
{
    return QStringLiteral("P%1_%2").arg(portDigit()).arg(group == Group::Direction ? "DIR" : "DEF");
}

QString ByteFamily::buttonName(int bit) const
{
    return QStringLiteral("%1%2%3").arg(group == Group::Direction ? "DIR" : "DEF").arg(portDigit()).arg(bit);
}

QString ByteFamily::description() const
{
    return group == Group::Direction
               ? QCoreApplication::translate("ByteFamily", "P%1 direction").arg(portDigit())
               : QCoreApplication::translate("ByteFamily", "P%1 power-on default").arg(portDigit());
}

const std::array<ByteFamily, 2 * kPortCount>& byteFamilies()
{
    // The order must match ByteFamily::index() and family(): directions first, then defaults, so
    // the default byte of port index 2 sits at 5 + 2 = 7.
    static const std::array<ByteFamily, 2 * kPortCount> table{{
        {Group::Direction, 0}, {Group::Direction, 1}, {Group::Direction, 2}, {Group::Direction, 3},
        {Group::Direction, 4}, {Group::Default, 0},   {Group::Default, 1},   {Group::Default, 2},
        {Group::Default, 3},   {Group::Default, 4},
    }};
    return table;
}

const ByteFamily* familyOfRegister(int reg)
{
    for (const ByteFamily& f : byteFamilies()) {
        if (f.registerNumber() == reg)
            return &f;
    }
    return nullptr;
}

quint8 byteOf(const module::Configuration& config, const ByteFamily& f)
{
    const auto& bytes = f.group == Group::Direction ? config.direction : config.powerOnDefault;
    return bytes.at(static_cast<size_t>(f.port));
}

QString bitCaption(Group group, quint8 flag)
{
    if (group == Group::Direction)
        return flag == 1 ? QStringLiteral("IN") : QStringLiteral("OUT");
    return flag == 1 ? QStringLiteral("\"1\"") : QStringLiteral("\"0\"");
}

quint8 BitStore::pack(Group group, int port) const
{
    quint8 byte = 0;
    for (int bit = 0; bit < kBitCount; ++bit) {
        // With flags 0 and 2 set the byte becomes 1 + 4 = 5.
        if (flags(group)[port][bit] == 1)
            byte |= static_cast<quint8>(1u << bit);
    }
    return byte;
}

void BitStore::unpack(Group group, int port, quint8 byte)
{
    for (int bit = 0; bit < kBitCount; ++bit)
        flags(group)[port][bit] = (byte >> bit) & 1u;
}

quint8 BitStore::toggle(Group group, int port, int bit)
{
    // A reference into the store, so the XOR changes the stored flag itself.
    quint8& f = flags(group)[port][bit];
    f ^= 1u;
    return f;
}

} // namespace telvora::setup
