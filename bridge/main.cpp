// telvora-bridge: the modules of one RS485 bus on an MQTT broker.
#include "bridge/bridge.h"
#include "bridge/bridgeconfig.h"
#include "bridge/modbusserver.h"
#include "bridge/mqttclient.h"
#include "bridge/webface.h"
#include "files/filelimits.h"
#include "i18n/language.h"
#include "port/devicewatcher.h"
#include "port/portfactory.h"
#include "port/stopsignals.h"
#include "protocol/outsidetext.h"
#include "version.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

using namespace telvora;
using namespace telvora::bridge;

namespace {

/// Exit statuses: 0 stopped by a signal, 2 bad usage or configuration.
constexpr int kDone = 0;
constexpr int kBadUsage = 2;
/// The Modbus server's port cannot be had.
constexpr int kCannotServe = 3;
/// After a stop request the program is gone within a second, broker or not.
constexpr int kStopLimitMs = 800;

// Gives the free functions here a tr() with a context of its own, as they belong to no QObject.
struct BridgeMain {
    Q_DECLARE_TR_FUNCTIONS(BridgeMain)
};

// A function, not a constant, so that tr() runs when main() asks for the text, after the language
// is set.
QString description()
{
    return BridgeMain::tr(
        "Bridges the TELVORA modules of one RS485 bus to an MQTT broker: retained state per module\n"
        "and line, switch commands on <prefix>/<id>/line/NN/set and <prefix>/<id>/all/set,\n"
        "availability with a last will, Home Assistant discovery.\n"
        "\n"
        "The bus is named by the configuration file's base name (hall-a.json: hall-a).\n"
        "Stops on SIGTERM or SIGINT after publishing its state as offline.\n"
        "\n"
        "Exit status: 0 stopped, 2 bad usage or a bad configuration.");
}

} // namespace

int main(int argc, char** argv)
{
    ignoreFileSizeSignal();
    // A daemon needs no glib main loop: Qt's own dispatcher costs fewer system calls per
    // wake-up (a socket notifier turned on or off does not signal the loop).
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    // Qt picks its event dispatcher when this object is made, so QT_NO_GLIB has to be in the
    // environment by now. QCoreApplication::arguments() needs the object too.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("telvora-bridge"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    // The language first: every text below, --help's too, is made in it.
    const i18n::LanguageOption language = i18n::languageOption(QCoreApplication::arguments());
    if (!language.error.isEmpty()) {
        err << "telvora-bridge: " << language.error << '\n';
        return kBadUsage;
    }
    i18n::useLanguage(i18n::chooseLanguage(language.code, QString()));
    // Handed on to the bridge and the web face, and it holds err by reference, so err is declared
    // before both. QTextStream buffers; without the flush a line could stay unseen while the
    // daemon runs. The early returns that write to err directly rely on its destructor to flush.
    const auto log = [&err](const QString& line) {
        err << "telvora-bridge: " << line << '\n';
        err.flush();
    };

    QCommandLineParser parser;
    parser.setApplicationDescription(description());
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  BridgeMain::tr("This help."));
    const QCommandLineOption version(QStringLiteral("version"), BridgeMain::tr("The program's version."));
    const QCommandLineOption config(
        QStringLiteral("config"),
        BridgeMain::tr("The bus's configuration (JSON, format telvora-bridge-config)."),
        QStringLiteral("FILE"));
    // Read above, before the parser; here so that --help shows it and the parser takes it.
    const QCommandLineOption lang(QStringLiteral("lang"),
                                  BridgeMain::tr("The language of messages: %1 (default: the locale's).")
                                      .arg(i18n::languageOptionHelp()),
                                  QStringLiteral("CODE"));
    parser.addOptions({help, version, config, lang});
    const QString tryHelp = BridgeMain::tr("Try '%1 --help'.").arg(QStringLiteral("telvora-bridge"));
    // parse() only reports what it finds, where process() would print and exit by itself. That
    // keeps the exit status and the wording here. An unknown option fails even next to --help, as
    // this check comes first.
    if (!parser.parse(QCoreApplication::arguments())) {
        err << "telvora-bridge: " << parser.errorText() << '\n' << tryHelp << '\n';
        return kBadUsage;
    }
    // Checked before --help and --config, so neither has to be given, and with both --version and
    // --help the version is printed.
    if (parser.isSet(version)) {
        out << "telvora-bridge " << telvora::kVersion << '\n';
        return kDone;
    }
    if (parser.isSet(help)) {
        QString text = parser.helpText();
        // Replaces the first line of Qt's help, its own usage line, up to but not including the
        // newline, so the rest of the text follows unchanged.
        text.replace(0, text.indexOf(QLatin1Char('\n')),
                     BridgeMain::tr("Usage: %1 --config FILE").arg(QStringLiteral("telvora-bridge")));
        out << text;
        return kDone;
    }
    // A stray word is refused, not ignored: "--config hall-a.json hall-b.json" ends with status 2
    // instead of serving only the first bus.
    if (!parser.isSet(config) || !parser.positionalArguments().isEmpty()) {
        err << "telvora-bridge: " << BridgeMain::tr("needs --config FILE and nothing else") << '\n'
            << tryHelp << '\n';
        return kBadUsage;
    }

    QString error;
    std::optional<BridgeConfig> settings = readBridgeConfig(parser.value(config), &error);
    if (!settings) {
        log(error);
        return kBadUsage;
    }
    PollerIntervals intervals;
    intervals.pollMs = settings->pollMs;
    // The configured interval is a wish, the line's minimum a floor: with pollMs 100 and a minimum
    // of 250 the bridge says so and polls every 250 ms. Only intervals is raised; settings keeps
    // the configured number, so later code must read intervals.pollMs.
    if (const int lineMs = minimumPollMs(settings->modules); settings->pollMs < lineMs) {
        log(BridgeMain::tr("pollMs: %1 ms is faster than the line allows for %n module(s) at their rates; "
                           "polling every %2 ms",
                           nullptr, int(settings->modules.size()))
                .arg(settings->pollMs)
                .arg(lineMs));
        intervals.pollMs = lineMs;
    }

    // Filled in only with a broker configured; without one it keeps its defaults and no client is
    // made from it.
    MqttSettings mqtt;
    if (settings->hasBroker) {
        mqtt.host = settings->broker.host;
        mqtt.port = settings->broker.port;
        mqtt.clientId = settings->broker.clientId;
        mqtt.user = settings->broker.user;
        // The broker itself publishes the will when the connection breaks without a proper
        // disconnect. With the prefix "plant" the topic is "plant/bridge/state".
        mqtt.willTopic = settings->topicPrefix + QStringLiteral("/bridge/state");
        mqtt.willPayload = "offline";
        // Under systemd, secrets come as credentials (LoadCredential=): a relative name is one of them.
        const QString credentials = qEnvironmentVariable("CREDENTIALS_DIRECTORY");
        // Checked before connecting, so that a wrong path ends the start with status 2 and names
        // the setting, instead of showing up later as a failed TLS connection.
        if (!settings->broker.caFile.isEmpty()) {
            const QFileInfo ca(credentialPath(settings->broker.caFile, credentials));
            if (!ca.isFile() || !ca.isReadable()) {
                log(BridgeMain::tr("broker.caFile: %1 is not a readable file")
                        .arg(outsideText(ca.filePath())));
                return kBadUsage;
            }
            mqtt.caFile = ca.absoluteFilePath();
        }
        // A warning is logged and the start goes on; only a missing result ends it. Without a
        // passwordFile mqtt.password keeps its default.
        if (!settings->broker.passwordFile.isEmpty()) {
            QString warning;
            const std::optional<QByteArray> password =
                readPasswordFile(credentialPath(settings->broker.passwordFile, credentials), &warning, &error);
            if (!password) {
                log(error);
                return kBadUsage;
            }
            if (!warning.isEmpty())
                log(BridgeMain::tr("warning: %1").arg(warning));
            mqtt.password = *password;
        }
    }
    intervals.replyMs = settings->replyMs;
    // For tests only: short waits, so that silence and retries show within a test's time.
    if (const int ms = qEnvironmentVariableIntValue("TELVORA_TEST_WAIT_MS"); ms > 0)
        intervals.replyMs = ms;
    // An unset variable, or one that is no number, reads as 0 and changes nothing. This has to
    // come before the client is made from mqtt below.
    if (const int ms = qEnvironmentVariableIntValue("TELVORA_TEST_RETRY_MS"); ms > 0) {
        intervals.silentRetryMs = ms;
        intervals.reopenRetryMs = ms;
        // The broker's first retry can only get shorter: a test value above the default leaves the
        // default.
        mqtt.firstRetryMs = qMin(ms, mqtt.firstRetryMs);
    }

    // Stays empty without an http section. From here on its presence, not settings->http, decides
    // whether there is a web face.
    std::optional<WebSettings> web;
    if (settings->http) {
        QString warning;
        web = webSettings(*settings->http, qEnvironmentVariable("CREDENTIALS_DIRECTORY"), &warning, &error);
        if (!web) {
            log(error);
            return kBadUsage;
        }
        if (!warning.isEmpty())
            log(BridgeMain::tr("warning: %1").arg(warning));
    }

    std::unique_ptr<MqttClient> client;
    if (settings->hasBroker) {
        // Kept under its concrete type until setUp() has succeeded, and only then moved into the
        // general pointer that the rest of main() uses.
        auto mosquitto = std::make_unique<MosquittoClient>(mqtt);
        if (!mosquitto->setUp(&error)) {
            log(error);
            return kBadUsage;
        }
        client = std::move(mosquitto);
    } else {
        client = std::make_unique<NoBrokerClient>();
    }
    // Declared after the client it refers to and before the web face that uses its poller. Locals
    // are destroyed in reverse order, so keep this sequence: web face, then bridge, then client.
    Bridge bridge(*settings, portMakerWith(settings->line)(), *client, intervals, log);
    // The ports are taken before polling starts, so a port that cannot be had ends the program
    // before bridge.start() is reached.
    if (!bridge.listen(&error)) {
        log(error);
        return kCannotServe;
    }
    std::unique_ptr<WebFace> webFace;
    if (web) {
        webFace = std::make_unique<WebFace>(*settings, bridge.poller(), settings->hasBroker ? client.get() : nullptr,
                                            bridge.modbus(), *web, log);
        // A failure here ends with the same status as one of the Modbus port.
        if (!webFace->listen(&error)) {
            log(error);
            return kCannotServe;
        }
    }
    // Passes changes among the devices on to the poller. With the bridge as context object the
    // connection ends with it, so the lambda's reference cannot dangle.
    DeviceWatcher watcher;
    QObject::connect(&watcher, &DeviceWatcher::changed, &bridge,
                     [&bridge] { bridge.poller().devicesChanged(); });
    // The web face closes first, then the bridge is told to stop. The program ends on whichever
    // comes first, Bridge::finished or the time limit, so a broker that does not respond cannot
    // hold up the exit.
    StopSignals stopSignals;
    QObject::connect(&stopSignals, &StopSignals::stopRequested, &bridge, [&] {
        log(BridgeMain::tr("stopping"));
        if (webFace)
            webFace->close();
        bridge.stop();
        QTimer::singleShot(kStopLimitMs, &app, &QCoreApplication::quit);
    });
    QObject::connect(&bridge, &Bridge::finished, &app, &QCoreApplication::quit);

    // Collects one phrase for each way the bus can be reached, joined into the single start line
    // logged below.
    QStringList faces;
    if (settings->hasBroker)
        faces << BridgeMain::tr("broker %1:%2, topics under %3")
                     .arg(outsideText(mqtt.host))
                     .arg(mqtt.port)
                     .arg(outsideText(settings->topicPrefix));
    if (bridge.modbus())
        faces << BridgeMain::tr("Modbus TCP on %1").arg(outsideText(settings->modbus->listen));
    if (webFace)
        if (webFace) {
            const QString url = QStringLiteral("%1://%2:%3")
                                    .arg(web->tls ? QStringLiteral("https") : QStringLiteral("http"),
                                         web->address.protocol() == QAbstractSocket::IPv6Protocol
                                             ? QStringLiteral("[%1]").arg(web->address.toString())
                                             : web->address.toString())
                                    .arg(webFace->port());
            // An empty token is what the log line marks as read-only.
            faces << (web->token.isEmpty() ? BridgeMain::tr("web on %1 (read-only)")
                                           : BridgeMain::tr("web on %1"))
                         .arg(url);
        }
    // %n takes the module count and picks the plural form. The interval shown is the one in
    // effect, after any raise to the line's minimum.
    log(BridgeMain::tr("bus %1 on %2, %n module(s), polling every %3 ms, %4", nullptr,
                       int(settings->modules.size()))
            .arg(outsideText(settings->busName), outsideText(settings->port))
            .arg(intervals.pollMs)
            .arg(faces.join(BridgeMain::tr(", "))));
    bridge.start();
    // Runs until quit() is called, by the finished bridge or by the time limit; either way the
    // status is 0.
    app.exec();
    return kDone;
}
