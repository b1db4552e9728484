/*
 * Converts RS485, echo and guard settings between text and values, for command lines and KEY=VALUE
 * lists. Option texts go from lineOptionValues to applyLineOptions, which hands each to its own
 * parser; these end in parseName or wholeNumber. A parser words only what is wrong with the value,
 * and the level above puts the key or option in front. Functions that take several values work on
 * a copy and store it at the end, so a failure leaves the target unchanged.
 */
#include "port/linesettings.h"

#include "protocol/outsidetext.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace telvora {

namespace {

// Kept in upper case, because setRs485ConfigKey raises the given key to upper case before it
// compares.
const QString kRtsOnSend = QStringLiteral("RTS_ON_SEND");
const QString kRtsAfterSend = QStringLiteral("RTS_AFTER_SEND");
const QString kDelayBefore = QStringLiteral("RTS_DELAY_BEFORE_SEND");
const QString kDelayAfter = QStringLiteral("RTS_DELAY_AFTER_SEND");
const QString kRxDuringTx = QStringLiteral("RX_DURING_TX");

// The position in names becomes the enum value: "kernel" is at 1, which is Rs485Mode::Kernel. The
// lists must therefore be in lower case and follow the enum's order without gaps. error may be
// null, mode may not.
template <typename Mode>
bool parseName(const QString& text, const QStringList& names, Mode* mode, QString* error)
{
    const int index = int(names.indexOf(text.trimmed().toLower()));
    if (index < 0) {
        if (error)
            *error = QCoreApplication::translate("LineSettings", "%1 is not one of %2")
                         .arg(quotedOutsideText(text), names.join(QLatin1String(", ")));
        return false;
    }
    *mode = Mode(index);
    return true;
}

// Accepts 0 to most, both included. Empty text, "2.5", "0x10" and numbers too big for an int
// already fail in toInt; "-1" converts and is refused by the range.
std::optional<int> wholeNumber(const QString& text, int most)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok, 10);
    if (!ok || n < 0 || n > most)
        return std::nullopt;
    return n;
}

} // namespace

const QStringList& rs485ModeNames()
{
    // In the order of Rs485Mode.
    static const QStringList names{QStringLiteral("off"), QStringLiteral("kernel"), QStringLiteral("rts")};
    return names;
}

const QStringList& echoModeNames()
{
    // In the order of EchoMode.
    static const QStringList names{QStringLiteral("auto"), QStringLiteral("on"), QStringLiteral("off")};
    return names;
}

QString rs485ModeName(Rs485Mode mode)
{
    // value() gives an empty string for a mode outside the list instead of reading past its end.
    return rs485ModeNames().value(int(mode));
}

QString echoModeName(EchoMode mode)
{
    return echoModeNames().value(int(mode));
}

bool parseRs485Mode(const QString& text, Rs485Mode* mode, QString* error)
{
    return parseName(text, rs485ModeNames(), mode, error);
}

bool parseEchoMode(const QString& text, EchoMode* mode, QString* error)
{
    return parseName(text, echoModeNames(), mode, error);
}

bool parseGuardMs(const QString& text, int* ms, QString* error)
{
    const std::optional<int> n = wholeNumber(text, LineSettings::kMaxGuardMs);
    if (!n) {
        if (error)
            *error = QCoreApplication::translate("LineSettings", "%1 is not 0..%2 ms")
                         .arg(quotedOutsideText(text))
                         .arg(LineSettings::kMaxGuardMs);
        return false;
    }
    *ms = *n;
    return true;
}

// Serves both as the list of accepted keys and as the text shown when a key is unknown.
const QStringList& rs485ConfigKeys()
{
    static const QStringList keys{kRtsOnSend, kRtsAfterSend, kDelayBefore, kDelayAfter, kRxDuringTx};
    return keys;
}

bool setRs485ConfigKey(const QString& key, const QString& value, Rs485Config* config, QString* error)
{
    const QString name = key.trimmed().toUpper();
    const bool delay = name == kDelayBefore || name == kDelayAfter;
    if (!rs485ConfigKeys().contains(name)) {
        if (error)
            *error = QCoreApplication::translate("LineSettings", "unknown key (%1)")
                         .arg(rs485ConfigKeys().join(QLatin1String(", ")));
        return false;
    }
    // Levels pass through the same number check with 1 as the top, so "on" or "true" is refused
    // for them.
    const std::optional<int> n = wholeNumber(value, delay ? LineSettings::kMaxDelayMs : 1);
    if (!n) {
        if (error)
            *error = delay ? QCoreApplication::translate("LineSettings", "%1 is not 0..%2 ms")
                                 .arg(quotedOutsideText(value))
                                 .arg(LineSettings::kMaxDelayMs)
                           : QCoreApplication::translate("LineSettings", "%1 is not 0 or 1")
                                 .arg(quotedOutsideText(value));
        return false;
    }
    // Unknown names have been refused above, so the last branch can only be RX_DURING_TX. A key
    // added to rs485ConfigKeys() needs its own branch here, or it would set rxDuringTx.
    if (name == kRtsOnSend)
        config->rtsOnSend = *n != 0;
    else if (name == kRtsAfterSend)
        config->rtsAfterSend = *n != 0;
    else if (name == kDelayBefore)
        config->delayBeforeSendMs = *n;
    else if (name == kDelayAfter)
        config->delayAfterSendMs = *n;
    else
        config->rxDuringTx = *n != 0;
    return true;
}

bool parseRs485Config(const QString& text, Rs485Config* config, QString* error)
{
    // Starts from the present values, so keys not named keep theirs. In
    // "RTS_ON_SEND=0,RTS_DELAY_BEFORE_SEND=200" the first item changes only this copy, 200 exceeds
    // the limit of 100, and config stays untouched.
    Rs485Config result = *config;
    for (const QString& item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // Splits at the first '=', so "RTS_ON_SEND=1=0" has the value "1=0", which then fails as a
        // number.
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        if (eq < 0) {
            if (error)
                *error = QCoreApplication::translate("LineSettings", "%1 is not KEY=VALUE")
                             .arg(quotedOutsideText(item.trimmed()));
            return false;
        }
        QString why;
        if (!setRs485ConfigKey(item.left(eq), item.mid(eq + 1), &result, &why)) {
            if (error)
                *error = outsideText(item.left(eq).trimmed()) + QStringLiteral(": ") + why;
            return false;
        }
    }
    *config = result;
    return true;
}

QString rs485ConfigText(const Rs485Config& config)
{
    // Each arg() fills the lowest marker left, so the calls must stay in the order of the pairs.
    // The bools are cast to int to give the 0 or 1 that setRs485ConfigKey accepts.
    return QStringLiteral("%1=%2,%3=%4,%5=%6,%7=%8,%9=%10")
        .arg(kRtsOnSend)
        .arg(int(config.rtsOnSend))
        .arg(kRtsAfterSend)
        .arg(int(config.rtsAfterSend))
        .arg(kDelayBefore)
        .arg(config.delayBeforeSendMs)
        .arg(kDelayAfter)
        .arg(config.delayAfterSendMs)
        .arg(kRxDuringTx)
        .arg(int(config.rxDuringTx));
}

QString lineSettingsText(const LineSettings& settings)
{
    QString text = QStringLiteral("rs485 ") + rs485ModeName(settings.rs485);
    // With the mode off the levels and delays are left out, even when they differ from the
    // defaults: the default settings read "rs485 off, echo auto, guard 0 ms".
    if (settings.rs485 != Rs485Mode::Off)
        text += QStringLiteral(" (%1)").arg(rs485ConfigText(settings.config));
    return text +
           QStringLiteral(", echo %1, guard %2 ms").arg(echoModeName(settings.echo)).arg(settings.guardMs);
}

QList<QCommandLineOption> lineOptions(bool guard)
{
    // These names are repeated as plain strings in lineOptionValues and applyLineOptions; a
    // renamed option has to change in all three.
    QList<QCommandLineOption> options{
        {QStringLiteral("rs485"),
         QCoreApplication::translate("LineSettings",
                                     "Who switches an RS485 line's direction: off (default), kernel, rts."),
         QStringLiteral("MODE")},
        {QStringLiteral("rs485-config"),
         QCoreApplication::translate(
             "LineSettings", "RS485 levels and delays: RTS_ON_SEND, RTS_AFTER_SEND, RX_DURING_TX (0|1), "
                             "RTS_DELAY_BEFORE_SEND, RTS_DELAY_AFTER_SEND (ms)."),
         QStringLiteral("KEY=VALUE,...")},
        {QStringLiteral("echo"),
         QCoreApplication::translate("LineSettings",
                                     "The adapter's echo of what is sent: auto (default), on, off."),
         QStringLiteral("MODE")},
    };
    if (guard)
        options.append({QStringLiteral("guard"),
                        QCoreApplication::translate(
                            "LineSettings", "Quiet time after a reply before the next command (default 0)."),
                        QStringLiteral("MS")});
    return options;
}

LineOptionValues lineOptionValues(const QCommandLineParser& parser)
{
    // A repeated option takes its last value.
    const auto last = [&parser](const char* name) {
        // An option that was not given becomes nullopt, while one given an empty value stays set
        // and is left to its parser to refuse or accept.
        const QString n = QLatin1String(name);
        return parser.isSet(n) ? std::optional<QString>(parser.values(n).constLast()) : std::nullopt;
    };
    // --guard only when given: the windows do not offer it, and asking a parser about an option
    // it does not know is a warning.
    const bool guard = parser.optionNames().contains(QLatin1String("guard"));
    // The values are matched by position, so they must follow the member order of
    // LineOptionValues.
    return {last("rs485"), last("rs485-config"), last("echo"), guard ? last("guard") : std::nullopt};
}

bool applyLineOptions(const LineOptionValues& values, LineSettings* settings, QString* error)
{
    LineSettings result = *settings;
    QString why;
    // Holds why by reference and so reports what the parser called just before wrote into it.
    const auto fail = [&](const char* option) {
        if (error)
            *error = QStringLiteral("--%1: %2").arg(QLatin1String(option), why);
        return false;
    };
    // Each test checks that the option is set before it reads the value. The first bad option ends
    // the run, so only one error is reported even when several are wrong.
    if (values.rs485 && !parseRs485Mode(*values.rs485, &result.rs485, &why))
        return fail("rs485");
    if (values.rs485Config && !parseRs485Config(*values.rs485Config, &result.config, &why))
        return fail("rs485-config");
    if (values.echo && !parseEchoMode(*values.echo, &result.echo, &why))
        return fail("echo");
    if (values.guard && !parseGuardMs(*values.guard, &result.guardMs, &why))
        return fail("guard");
    *settings = result;
    return true;
}

} // namespace telvora
