#pragma once

#include <QCommandLineOption>
#include <QString>
#include <QStringList>

class QCommandLineParser;

#include <optional>

// How a port's line is driven: the transceiver's direction, the adapter's echo and the quiet time
// between a reply and the next command. One value and one parser for every program.
namespace telvora {

/// Who switches an RS485 transceiver between sending and receiving.
enum class Rs485Mode {
    Off,    ///< nobody here: the adapter does it by itself, or the line is not RS485
    Kernel, ///< the driver's RS485 mode (TIOCSRS485)
    Rts,    ///< this program, with RTS around each write
};

/// What is done with the bytes an adapter hands back of what was sent.
enum class EchoMode {
    Auto, ///< an echo is recognised when it comes, and said once
    On,   ///< every command's echo is expected before its reply
    Off,  ///< no echo: a frame like the command is a foreign frame
};

/// The driver's RS485 settings as the programs set them; delays in milliseconds.
struct Rs485Config {
    bool rtsOnSend = true;     ///< RTS level while sending (true: high)
    bool rtsAfterSend = false; ///< RTS level after sending
    int delayBeforeSendMs = 0; ///< RTS set this long before the first bit
    int delayAfterSendMs = 0;  ///< RTS held this long after the last bit
    bool rxDuringTx = false;   ///< the receiver stays on while sending (hears the echo)

    bool operator==(const Rs485Config& o) const
    {
        return rtsOnSend == o.rtsOnSend && rtsAfterSend == o.rtsAfterSend &&
               delayBeforeSendMs == o.delayBeforeSendMs && delayAfterSendMs == o.delayAfterSendMs &&
               rxDuringTx == o.rxDuringTx;
    }
    bool operator!=(const Rs485Config& o) const { return !(*this == o); }
};

struct LineSettings {
    /// The kernel's own ceiling for an RS485 delay; also the most a delay by hand may take.
    static constexpr int kMaxDelayMs = 100;
    static constexpr int kMaxGuardMs = 10000;

    Rs485Mode rs485 = Rs485Mode::Off;
    Rs485Config config;
    EchoMode echo = EchoMode::Auto;
    int guardMs = 0; ///< quiet time after a reply (or its time-out) before the next command

    bool operator==(const LineSettings& o) const
    {
        return rs485 == o.rs485 && config == o.config && echo == o.echo && guardMs == o.guardMs;
    }
    bool operator!=(const LineSettings& o) const { return !(*this == o); }
    bool isDefault() const { return *this == LineSettings{}; }
};

/// "off", "kernel", "rts"; "auto", "on", "off".
QString rs485ModeName(Rs485Mode mode);
QString echoModeName(EchoMode mode);
const QStringList& rs485ModeNames();
const QStringList& echoModeNames();

/// Each parser returns false and leaves its target alone on a bad value, with `error` saying
/// what is wrong with it (the caller puts the option or key in front).
bool parseRs485Mode(const QString& text, Rs485Mode* mode, QString* error);
bool parseEchoMode(const QString& text, EchoMode* mode, QString* error);
bool parseGuardMs(const QString& text, int* ms, QString* error);

/// The keys of the RS485 settings, as in "RTS_ON_SEND=1,RTS_DELAY_BEFORE_SEND=2".
const QStringList& rs485ConfigKeys();
/// Sets one key (any case) to `value`: 0|1 for a level or RX_DURING_TX, 0..kMaxDelayMs for a delay.
/// On failure `error` says what is wrong; the caller names the key.
bool setRs485ConfigKey(const QString& key, const QString& value, Rs485Config* config, QString* error);
/// "KEY=VALUE,..." on top of `config`; an empty text changes nothing.
bool parseRs485Config(const QString& text, Rs485Config* config, QString* error);
/// Every key with its value, in the order of rs485ConfigKeys(): parseRs485Config() reads it back.
QString rs485ConfigText(const Rs485Config& config);

/// A short summary for a status line or the port doctor: "rs485 kernel (RTS_ON_SEND=1,...), echo auto, guard
/// 0 ms".
QString lineSettingsText(const LineSettings& settings);

/// The four options as the command lines give them; unset ones leave `settings` as it is.
struct LineOptionValues {
    std::optional<QString> rs485;
    std::optional<QString> rs485Config;
    std::optional<QString> echo;
    std::optional<QString> guard;
};
/// --rs485, --rs485-config, --echo and, with `guard`, --guard, for a program's parser.
QList<QCommandLineOption> lineOptions(bool guard);
/// Their last values as `parser` read them.
LineOptionValues lineOptionValues(const QCommandLineParser& parser);
/// Applies the options; on failure `error` names the option ("--guard: ...").
bool applyLineOptions(const LineOptionValues& values, LineSettings* settings, QString* error);

} // namespace telvora
