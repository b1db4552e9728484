#pragma once

#include "protocol/modulefacts.h"

#include <QString>
#include <QtGlobal>

#include <array>

namespace telvora::setup {

/// The two kinds of configuration byte a port has.
enum class Group { Direction, Default };

using module::kPortCount;
constexpr int kBitCount = module::kLinesPerPort;

/// One of the ten byte families: a port's direction or power-on default byte with its
/// eight buttons, its edit box and its register.
struct ByteFamily {
    Group group;
    int port; ///< 0..4 in the order P0 P1 P2 P4 P5

    int index() const { return (group == Group::Direction ? 0 : kPortCount) + port; }
    int portDigit() const { return module::port(port).digit; }
    /// Register 04..08 for directions, 09..13 for defaults.
    int registerNumber() const
    {
        return group == Group::Direction ? module::port(port).directionRegister : module::port(port).defaultRegister;
    }
    /// "P2_DIR", "P4_DEF".
    QString boxName() const;
    /// "DIR23" is P2 bit 3, "DEF42" P4 bit 2.
    QString buttonName(int bit) const;
    /// "P2 direction", "P4 power-on default": for accessible names.
    QString description() const;
};

/// The ten families: P0..P5 direction, then P0..P5 default.
const std::array<ByteFamily, 2 * kPortCount>& byteFamilies();
inline const ByteFamily& family(Group group, int port)
{
    return byteFamilies()[(group == Group::Direction ? 0 : kPortCount) + port];
}

/// The family stored in register `reg` (04..13); null for any other register.
const ByteFamily* familyOfRegister(int reg);
/// The byte of this family in a configuration.
quint8 byteOf(const module::Configuration& config, const ByteFamily& f);

/// The caption of a bit button: "IN"/"OUT" for directions, "1"/"0" in double quotes for defaults.
QString bitCaption(Group group, quint8 flag);

/// DirBits and DefBits: one flag (0 or 1) per port and bit.
class BitStore {
public:
    using Flags = std::array<std::array<quint8, kBitCount>, kPortCount>;

    quint8 flag(Group group, int port, int bit) const { return flags(group)[port][bit]; }
    /// Bit i set when flag i equals 1; any other value counts as 0.
    quint8 pack(Group group, int port) const;
    /// Flag i becomes bit i of `byte`.
    void unpack(Group group, int port, quint8 byte);
    /// Inverts one flag and returns its new value.
    quint8 toggle(Group group, int port, int bit);

    const Flags& dirBits() const { return m_dir; }
    const Flags& defBits() const { return m_def; }

private:
    Flags& flags(Group group) { return group == Group::Direction ? m_dir : m_def; }
    const Flags& flags(Group group) const { return group == Group::Direction ? m_dir : m_def; }

    Flags m_dir{};
    Flags m_def{};
};

} // namespace telvora::setup
