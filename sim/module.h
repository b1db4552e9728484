#pragma once

#include "protocol/modulefacts.h"

#include <QByteArray>
#include <QMultiMap>
#include <QSet>
#include <QString>

#include <array>

namespace telvora::sim {

/// Which protocol the module answers, as the jumper on a real module selects.
enum class Mode { Run, Setup }; // run: monitor protocol; setup: register protocol

/// The stored registers 02-13; a new module holds the factory set-up.
using Configuration = module::Configuration;

/// One I/O module: its registers, output latches and input levels, and the answer to each
/// command frame. Plain logic without any I/O, so it can be driven directly by tests.
class Module {
public:
    explicit Module(Mode mode = Mode::Run);

    Mode mode() const { return m_mode; }
    /// Changing from setup to run mode powers the module on again, as moving the jumper
    /// of a real module needs a restart.
    void setMode(Mode mode);

    const Configuration& configuration() const { return m_config; }
    void setConfiguration(const Configuration& config) { m_config = config; }

    /// Run-mode address "01".."32": the ID code's two hexadecimal digits read as a decimal
    /// number, so both programs show the same text. Empty for any other ID code (say 1A):
    /// the module then answers no monitor frame.
    QString address() const;
    static QString addressOf(quint8 idCode);

    /// The bit rate of the stored baud rate index.
    qint32 storedBitRate() const;
    /// The rate the module listens at: 9600 in setup mode (the setup protocol's rate),
    /// its stored rate in run mode. At any other rate it sees garbage and stays silent.
    qint32 listeningRate() const;
    /// Whether `frame` is meant for this module: in run mode its target field is the
    /// module's address; in setup mode every frame is taken as the register protocol.
    bool isAddressedBy(const QByteArray& frame) const;

    /// Every output latch takes its power-on default level.
    void powerOn();

    void setInputLevel(int line, bool high);         // line 1..40; others are ignored
    void setInputPort(int portIndex, quint8 levels); // portIndex 0..4 = P0 P1 P2 P4 P5
    quint8 inputPort(int portIndex) const;
    quint8 outputLatch(int portIndex) const;
    /// The level on each pin: the input level of an input line, the latch of an output line.
    quint8 lineLevels(int portIndex) const;
    QString status() const { return QStringLiteral("00"); }

    /// Wires output `output` to input `input` in the field: the input then takes the output's
    /// level whenever the latch changes, as a relay contact fed back would. An output may feed
    /// several inputs (a short). `input` 0 takes away the output's wires.
    void setLoopback(int output, int input);
    void clearLoopbacks() { m_loopbacks.clear(); }
    const QMultiMap<int, int>& loopbacks() const { return m_loopbacks; }

    /// Frames of these operations go unheard: no answer and no effect, as if lost on the line.
    /// The operation of a frame is, in run mode, its monitor operation 0..9 (0 BIOS, 1 status,
    /// 2 and 3 read levels, 4 write outputs, 5..9 port directions); in setup mode, the register
    /// 0..13 it reads or writes. The set is kept across mode changes and power-on and is read
    /// in the mode in force. Empty by default; lets a test lose the answers to one command.
    void setSilentOperations(const QSet<int>& operations) { m_silentOperations = operations; }
    const QSet<int>& silentOperations() const { return m_silentOperations; }

    /// One received command frame (terminator optional) -> reply bytes with CR LF, or
    /// empty when the module does not answer (malformed, not addressed to it, unknown).
    QByteArray handleFrame(const QByteArray& frame);

    /// True after a frame that wrote a register, until taken; lets the owner persist it.
    bool takeConfigurationChanged();

    static QString biosName();    // 13 characters
    static QString biosVersion(); // 5 characters

private:
    QString runReply(const QString& target, int op, const QString& parameter, const QString& value);
    QString setupReply(int reg, int op, const QString& parameter);
    QString levelValue(int parameter) const;
    void followLoopbacks();

    Mode m_mode;
    Configuration m_config;
    std::array<quint8, module::kPortCount> m_latch{0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    std::array<quint8, module::kPortCount> m_input{0xFF, 0xFF, 0xFF, 0xFF,
                                                   0xFF}; // inputs idle high (pull-ups)
    bool m_configChanged = false;
    QSet<int> m_silentOperations;
    QMultiMap<int, int> m_loopbacks; // output line -> input line
};

} // namespace telvora::sim
