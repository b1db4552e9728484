// The web face on localhost, asked by Qt's HTTP and WebSocket clients and by raw sockets, over
// the poller on a fake line of two simulated modules.
#include "bridge/bridgeconfig.h"
#include "bridge/buspoller.h"
#include "bridge/webface.h"
#include "tests/bridge/brokerprocess.h"
#include "tests/bridge/fakemqttclient.h"
#include "tests/bridge/simline.h"
#include "tests/support/waitfor.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QTcpSocket>
#include <QWebSocket>
#include <gtest/gtest.h>

namespace telvora::bridge {
namespace {

using telvora::testing::waitFor;

// The token the face is given in these tests. makeCredentials() writes it to a file with a newline
// behind it, which webSettings() has to strip.
const QByteArray kToken = "Zq8-t0ken";

// The status stays 0 when no HTTP answer came at all, for example after a failed TLS handshake,
// and so never equals an expected code.
struct Reply {
    int status = 0;
    QByteArray body;
};

// SetUp() only fills config and settings. A test changes the settings it needs and then calls
// start(), which builds the poller and the face from them; a change made after that comes too
// late.
class WebFaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        // Module 05 gives no rate and relies on the parser's default, which has to be the 9600 its
        // simulated module listens at, or start() would never see it online. The name hall is
        // passed separately and turns up as the bus in /api/bus.
        auto parsed = configFromJson(R"({"format":"telvora-bridge-config","version":1,"port":"line",
            "modules":[{"id":"05","name":"press 1"},{"id":"06","rate":19200}],"pollMs":100,
            "broker":{"host":"broker.lan"},"http":{}})",
                                     "hall", &error);
        ASSERT_TRUE(parsed) << error.toStdString();
        config = *parsed;
        config.siteNames[5].lines.insert(21, QStringLiteral("door closed"));
        // Port 0 lets the system pick a free port, so tests can run side by side. The port in use
        // is known only after listen(), which is why url() and raw() ask the face for it.
        settings.port = 0;
        settings.token = kToken;
        settings.maxClients = 4;
        settings.idleMs = 2000;
        settings.refreshMs = 200;
    }
    void TearDown() override
    {
        // The face goes first, as it was built on the poller. Both go before the members are
        // destroyed, because log and frames are declared after them and would otherwise be gone
        // while their callbacks could still run.
        face.reset();
        poller.reset();
    }

    void start()
    {
        PollerIntervals intervals;
        intervals.pollMs = 100;
        intervals.replyMs = 40;
        intervals.silentRetryMs = 100;
        // The same value as silentRetryMs, so the pause between tries stays at 100 ms and does not
        // grow while a module is silent.
        intervals.silentRetryMaxMs = 100;
        poller = std::make_unique<BusPoller>(config.port, config.modules, intervals, line.makePort());
        // Every frame the line carries, the way the modules heard it.
        auto* fake = line.fake;
        // Replaces the responder set by makePort() with one that answers by the same rule and also
        // records the frame. The frames are stored trimmed, so tests compare them without CR and
        // LF.
        fake->setResponder([this, fake](const QByteArray& frame) -> QByteArray {
            frames << QString::fromLatin1(frame).trimmed();
            for (sim::Module& m : line.modules) {
                if (m.isAddressedBy(frame) && m.listeningRate() == fake->baudRate() && !line.silent.contains(m.address()))
                    return m.handleFrame(frame);
            }
            return {};
        });
        face = std::make_unique<WebFace>(config, *poller, &broker, nullptr, settings,
                                         [this](const QString& text) { log << text; });
        QString error;
        ASSERT_TRUE(face->listen(&error)) << error.toStdString();
        broker.goUp();
        poller->start();
        // Tests start with both modules read at least once, so the levels and the bus document are
        // already filled.
        ASSERT_TRUE(waitFor([this] { return poller->state(0).online && poller->state(1).online; }));
    }

    QUrl url(const QString& path) const
    {
        return QUrl(QStringLiteral("%1://127.0.0.1:%2%3")
                        .arg(settings.tls ? QStringLiteral("https") : QStringLiteral("http"))
                        .arg(face->port())
                        .arg(path));
    }

    Reply ask(QNetworkRequest request, const QByteArray& method = "GET", const QByteArray& body = {})
    {
        QNetworkReply* reply = http.sendCustomRequest(request, method, body);
        // EXPECT, because the fatal ASSERT macros of GoogleTest work only in functions that return
        // void. The same holds for raw() and deafViewer().
        EXPECT_TRUE(waitFor([reply] { return reply->isFinished(); }, 5000));
        Reply r{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
        reply->deleteLater();
        return r;
    }
    Reply get(const QString& path) { return ask(QNetworkRequest(url(path))); }
    Reply post(const QString& path, const QByteArray& body, const QByteArray& authorization = {})
    {
        QNetworkRequest request(url(path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        // With no authorization the header is left out altogether, which differs from sending it
        // empty.
        if (!authorization.isEmpty())
            request.setRawHeader("Authorization", authorization);
        return ask(request, "POST", body);
    }

    /// What the face answers `bytes` sent on a connection of their own, up to its close or `waitMs`.
    QByteArray raw(const QByteArray& bytes, int waitMs = 3000)
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, face->port());
        EXPECT_TRUE(socket.waitForConnected(2000));
        socket.write(bytes);
        QByteArray answer;
        // The data is collected inside the condition, as waitFor() calls it again and again. Its
        // result is ignored on purpose: for a connection that stays open, such as an accepted
        // WebSocket, the caller wants what arrived within waitMs.
        waitFor(
            [&] {
                answer += socket.readAll();
                return socket.state() == QAbstractSocket::UnconnectedState;
            },
            waitMs);
        return answer + socket.readAll();
    }

    QJsonObject module(const QJsonObject& bus, const QString& id)
    {
        for (const QJsonValue& m : bus.value("modules").toArray())
            if (m.toObject().value("id").toString() == id)
                return m.toObject();
        // An unknown id gives an empty object, so a caller's check on its values fails instead of
        // crashing.
        return {};
    }

    double metric(const QByteArray& text, const QByteArray& sample)
    {
        // The space behind the sample name stops a match on a longer name with the same start.
        // Labels belong to the name and must be given exactly as printed.
        for (const QByteArray& line : text.split('\n'))
            if (line.startsWith(sample + ' '))
                return line.mid(sample.size() + 1).toDouble();
        ADD_FAILURE() << "no sample " << sample.constData();
        // No counter can be -1, so a missing sample also fails the comparison in the caller.
        return -1;
    }

    bool switchFrameSent() const
    {
        // Operation 4 is the switch request, so any frame with this part means that something was
        // switched.
        return std::any_of(frames.begin(), frames.end(), [](const QString& f) { return f.contains(":4,"); });
    }

    BridgeConfig config;
    WebSettings settings;
    testing::TwoModuleLine line;
    testing::FakeMqttClient broker;
    std::unique_ptr<BusPoller> poller;
    std::unique_ptr<WebFace> face;
    QNetworkAccessManager http;
    QStringList frames;
    QStringList log;
};

TEST_F(WebFaceTest, TheBusAsJsonAndTheMetricsPromtoolTakes)
{
    start();
    ASSERT_TRUE(waitFor([this] { return poller->stats(1).replyCount() > 0; }));
    // start() has connected once already. Going down and up again makes one reconnect, so the
    // first connection must not be counted as one.
    broker.goDown();
    broker.goUp();
    const Reply bus = get("/api/bus");
    ASSERT_EQ(bus.status, 200) << bus.body.constData();
    const QJsonObject doc = QJsonDocument::fromJson(bus.body).object();
    EXPECT_EQ(doc.value("bus").toString(), "hall");
    EXPECT_EQ(doc.value("port").toString(), "line");
    EXPECT_TRUE(doc.value("switching").toBool());
    const QJsonObject b = doc.value("broker").toObject();
    EXPECT_TRUE(b.value("connected").toBool());
    EXPECT_EQ(b.value("reconnects").toInt(), 1);
    EXPECT_GT(b.value("since").toDouble(), 0);
    const QJsonObject m05 = module(doc, "05");
    EXPECT_EQ(m05.value("name").toString(), "press 1");
    EXPECT_TRUE(m05.value("online").toBool());
    EXPECT_FALSE(m05.value("bios").toString().isEmpty());
    EXPECT_EQ(module(doc, "06").value("rate").toInt(), 19200);
    const QJsonArray lines = m05.value("lines").toArray();
    // The entries read below reach up to index 20; a shorter list would make them empty.
    ASSERT_EQ(lines.size(), 40);
    EXPECT_TRUE(lines.at(2).toObject().value("output").toBool());
    EXPECT_EQ(lines.at(20).toObject().value("tag").toString(), "door closed");
    EXPECT_FALSE(lines.at(20).toObject().value("output").toBool());

    const Reply metrics = get("/metrics");
    ASSERT_EQ(metrics.status, 200);
    QProcess promtool;
    promtool.start("promtool", {"check", "metrics"});
    ASSERT_TRUE(promtool.waitForStarted(5000)) << "promtool (Debian's prometheus) is needed";
    promtool.write(metrics.body);
    // promtool reads the metrics from its standard input until the end. Without closing the
    // channel it would go on waiting and the next check would time out.
    promtool.closeWriteChannel();
    ASSERT_TRUE(promtool.waitForFinished(10000));
    EXPECT_EQ(promtool.exitCode(), 0) << promtool.readAll().constData() << metrics.body.constData();
    EXPECT_EQ(metric(metrics.body, R"(telvora_module_online{module="05"})"), 1);
    EXPECT_EQ(metric(metrics.body, "telvora_mqtt_connected"), 1);
    EXPECT_EQ(metric(metrics.body, "telvora_mqtt_reconnects_total"), 1);
    EXPECT_GT(metric(metrics.body, R"(telvora_module_reply_seconds_count{module="06"})"), 0);
    // Loose lower bounds that catch a wrong unit or base: memory given in kilobytes, or a start
    // time counted from boot instead of from the epoch.
    EXPECT_GT(metric(metrics.body, "process_resident_memory_bytes"), 1e6);
    EXPECT_GT(metric(metrics.body, "process_start_time_seconds"), 1.6e9);
}

TEST_F(WebFaceTest, ASilentModulesMissedPollsCountUp)
{
    start();
    // Added after start(), which waits for both modules to be online and would fail with a silent
    // one.
    line.silent << "06";
    ASSERT_TRUE(waitFor([this] { return !poller->state(1).online; }));
    // Taken once the module is offline, so the misses that led there are already in it and the
    // growth below comes from the later tries.
    const QByteArray before = get("/metrics").body;
    // Asked again every 100 ms while offline.
    ASSERT_TRUE(waitFor([&] {
        const QByteArray now = get("/metrics").body;
        return metric(now, R"(telvora_module_missed_polls_total{module="06"})") >=
               metric(before, R"(telvora_module_missed_polls_total{module="06"})") + 2;
    }));
    const QByteArray after = get("/metrics").body;
    EXPECT_EQ(metric(after, R"(telvora_module_online{module="06"})"), 0);
    // A missed poll counts as a poll too, so both counters rise for a silent module.
    EXPECT_GT(metric(after, R"(telvora_module_polls_total{module="06"})"),
              metric(before, R"(telvora_module_polls_total{module="06"})"));
    // Misses are counted for each module: the silence of 06 must not show up under 05.
    EXPECT_EQ(metric(after, R"(telvora_module_missed_polls_total{module="05"})"), 0);
    EXPECT_FALSE(module(QJsonDocument::fromJson(get("/api/bus").body).object(), "06").value("online").toBool());
}

TEST_F(WebFaceTest, FramesNoRequestAskedForAreCountedByTheirSender)
{
    start();
    // A module's reply to a poll that comes unasked, and one of a module that is not on this bus.
    const QStringList polls = frames.filter("*05:2,");
    ASSERT_FALSE(polls.isEmpty()) << frames.join('\n').toStdString();
    // The recorded frame was trimmed, so its line end has to be put back before the simulated
    // module can take it.
    const QByteArray poll = polls.first().toLatin1() + "\r\n";
    // Asking the simulated module directly gives a genuine reply that never passed over the line.
    // Fed in below, it is well formed and from a known module, but no request is waiting for it.
    const QByteArray stray = line.modules[0].handleFrame(poll);
    sim::Module stranger;
    sim::Configuration config;
    config.idCode = 0x09;
    stranger.setConfiguration(config);
    // The same poll addressed to 09, a module that could exist but is not configured on this bus.
    const QByteArray foreign = stranger.handleFrame(QByteArray(poll).replace("*05", "*09"));
    ASSERT_FALSE(stray.isEmpty());
    ASSERT_FALSE(foreign.isEmpty());
    line.fake->feed(stray);
    line.fake->feed(foreign);
    // The foreign frame was fed last, so once it has been counted the stray one before it has been
    // handled as well.
    ASSERT_TRUE(waitFor([&] { return poller->strangerFrames() == 1; }));
    const QByteArray metrics = get("/metrics").body;
    EXPECT_EQ(metric(metrics, R"(telvora_module_dropped_frames_total{module="05",reason="unexpected"})"), 1);
    // A dropped frame is put down to the module that sent it; 06 had no part in this.
    EXPECT_EQ(metric(metrics, R"(telvora_module_dropped_frames_total{module="06",reason="unexpected"})"), 0);
    EXPECT_EQ(metric(metrics, "telvora_bus_stranger_frames_total"), 1);
    EXPECT_EQ(module(QJsonDocument::fromJson(get("/api/bus").body).object(), "05").value("droppedFrames").toInt(), 1);
}

TEST_F(WebFaceTest, OnlyTheTokenInItsHeaderSwitches)
{
    start();
    const QByteArray body = R"({"module":"05","line":3,"level":0})";
    struct Case {
        const char* name;
        QByteArray authorization;
        QString path;
    };
    // In the last two cases the token itself is right but not sent as a bearer token in the
    // header, and that has to be refused like a wrong one.
    const Case refused[] = {
        {"no token", {}, "/api/switch"},
        {"a wrong token", "Bearer wrong", "/api/switch"},
        {"the token without its scheme", kToken, "/api/switch"},
        {"the token in the URL", {}, "/api/switch?token=" + QString::fromLatin1(kToken)},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(post(c.path, body, c.authorization).status, 401);
    }
    QNetworkRequest access(url("/api/access"));
    EXPECT_EQ(ask(access).status, 401);
    // Two more polls of the module: a switch queued would have gone out between them.
    const quint64 polls = poller->stats(0).polls;
    ASSERT_TRUE(waitFor([&] { return poller->stats(0).polls >= polls + 2; }));
    EXPECT_FALSE(switchFrameSent()) << frames.join('\n').toStdString();
    // All eight outputs of the first port are still high.
    EXPECT_EQ(line.modules[0].outputLatch(0), 0xFF);

    access.setRawHeader("Authorization", "Bearer " + kToken);
    EXPECT_EQ(ask(access).status, 200);
    const Reply done = post("/api/switch", body, "Bearer " + kToken);
    ASSERT_EQ(done.status, 200) << done.body.constData();
    EXPECT_EQ(QJsonDocument::fromJson(done.body).object().value("level").toInt(), 0);
    // Checked without waiting, so the answer to the POST has to come after the frame went out. The
    // level in the answer is then the outcome and not an echo of the request.
    EXPECT_TRUE(frames.contains("*05:4,03=00")) << frames.join('\n').toStdString();
    EXPECT_EQ(line.modules[0].outputLatch(0), 0xFB);

    struct Bad {
        const char* name;
        QByteArray body;
        int status;
    };
    const Bad bad[] = {
        {"not JSON", "line 3 low", 400},
        {"a level of 2", R"({"module":"05","line":3,"level":2})", 400},
        {"line 41", R"({"module":"05","line":41,"level":0})", 400},
        {"no such module", R"({"module":"07","line":3,"level":0})", 404},
        {"an input line", R"({"module":"05","line":25,"level":0})", 409},
    };
    for (const Bad& c : bad) {
        SCOPED_TRACE(c.name);
        const Reply r = post("/api/switch", c.body, "Bearer " + kToken);
        EXPECT_EQ(r.status, c.status) << r.body.constData();
        EXPECT_FALSE(QJsonDocument::fromJson(r.body).object().value("error").toString().isEmpty());
    }
    // Switching has an effect, so a plain GET of the same path must not do it, whatever it
    // carries.
    EXPECT_EQ(get("/api/switch").status, 405);
}

TEST_F(WebFaceTest, WithoutATokenFileNobodySwitches)
{
    settings.token.clear();
    start();
    // The header carries an empty token, and the configured token is empty too. The two must not
    // count as a match.
    const Reply r = post("/api/switch", R"({"module":"05","line":3,"level":0})", "Bearer ");
    EXPECT_EQ(r.status, 401);
    EXPECT_TRUE(r.body.contains("no http.tokenFile")) << r.body.constData();
    // Tells a viewer beforehand that switching is off, so it need not find out through a 401.
    EXPECT_FALSE(QJsonDocument::fromJson(get("/api/bus").body).object().value("switching").toBool());
    EXPECT_FALSE(switchFrameSent());
}

TEST_F(WebFaceTest, AViewerHearsAnInputChangeAsItIsPolled)
{
    // No refresh within the test: the change itself is pushed.
    settings.refreshMs = 600000;
    start();
    QWebSocket viewer;
    QList<QJsonObject> updates;
    QObject::connect(&viewer, &QWebSocket::textMessageReceived,
                     [&](const QString& text) { updates << QJsonDocument::fromJson(text.toUtf8()).object(); });
    viewer.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(face->port())));
    // The first update comes on connecting, without any change on the bus. Waiting for it also
    // makes updates.last() valid for the lines below.
    ASSERT_TRUE(waitFor([&] { return !updates.isEmpty(); }));
    EXPECT_EQ(module(updates.last(), "05").value("lines").toArray().at(24).toObject().value("level").toInt(), 1);
    line.modules[0].setInputLevel(25, false);
    const auto level25 = [&] {
        return module(updates.last(), "05").value("lines").toArray().at(24).toObject().value("level").toInt();
    };
    ASSERT_TRUE(waitFor([&] { return level25() == 0; }));
    EXPECT_EQ(face->clientCount(), 1);
}

TEST_F(WebFaceTest, MalformedRequestsCloseTheirConnectionAndAreToldOnce)
{
    start();
    struct Case {
        const char* name;
        QByteArray request;
        QByteArray status;
    };
    // Some of these are refused by the head alone: the POST with a length of 5000 sends no body at
    // all and must not make the face wait for one. The head with 9000 letters is over its bound,
    // and chunked bodies are not supported, hence 501.
    const Case cases[] = {
        {"no request line", "GARBAGE\r\n\r\n", "HTTP/1.1 400"},
        {"a bare LF", "GET / HTTP/1.1\nHost: x\n\n\r\n\r\n", "HTTP/1.1 400"},
        {"HTTP/2 text", "GET / HTTP/2\r\n\r\n", "HTTP/1.1 400"},
        {"a header without a colon", "GET / HTTP/1.1\r\nHost x\r\n\r\n", "HTTP/1.1 400"},
        {"a head past the bound", "GET / HTTP/1.1\r\nX: " + QByteArray(9000, 'a') + "\r\n\r\n", "HTTP/1.1 431"},
        {"a body past the bound", "POST /api/switch HTTP/1.1\r\nContent-Length: 5000\r\n\r\n", "HTTP/1.1 413"},
        {"a body in chunks", "POST /api/switch HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", "HTTP/1.1 501"},
        {"a length that is no number", "POST /api/switch HTTP/1.1\r\nContent-Length: -1\r\n\r\n", "HTTP/1.1 400"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // raw() returns once the face has closed the connection.
        const QByteArray answer = raw(c.request);
        EXPECT_TRUE(answer.startsWith(c.status)) << answer.constData();
        EXPECT_TRUE(answer.contains("Connection: close")) << answer.constData();
    }
    // Eight malformed requests give one log entry, while the counter below takes them all. The log
    // cannot be flooded this way, and the number is still to be found.
    EXPECT_EQ(log.filter("malformed").size(), 1) << log.join('\n').toStdString();
    EXPECT_EQ(metric(get("/metrics").body, "telvora_web_malformed_requests_total"), std::size(cases));
    // Kept alive: two requests on one connection, the second asking to close.
    const QByteArray two = raw("GET /api/bus HTTP/1.1\r\nHost: a\r\n\r\nGET /nothing HTTP/1.1\r\nConnection: close\r\n\r\n");
    // Both requests arrive in one piece. HTTP/1.1 keeps a connection open unless told otherwise,
    // so the face has to find the second request behind the first and close only after that one.
    EXPECT_TRUE(two.startsWith("HTTP/1.1 200")) << two.left(200).constData();
    EXPECT_TRUE(two.contains("HTTP/1.1 404")) << two.right(200).constData();
}

/// A folder of credentials: a server certificate web.pem for 127.0.0.1 signed by web-ca.pem, its
/// key web.key, the token in web-token, and an empty file.
bool makeCredentials(const QTemporaryDir& dir)
{
    // Reports success only if all bytes were written. The file is closed when the QFile goes out
    // of scope, before anything reads it.
    const auto write = [&](const QString& name, const QByteArray& content) {
        QFile file(dir.filePath(name));
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    };
    return dir.isValid() && testing::makeCertificates(dir.path(), "web", "IP:127.0.0.1") &&
           write("web-token", kToken + "\n") && write("empty", {});
}

TEST_F(WebFaceTest, HttpsWithTheCertificateAndKeyOfTheCredentials)
{
    QTemporaryDir credentials;
    ASSERT_TRUE(makeCredentials(credentials));
    HttpConfig http;
    http.listen = "127.0.0.1:0";
    http.tokenFile = "web-token";
    http.certFile = "web.pem";
    http.keyFile = "web.key";
    QString warning;
    QString error;
    const std::optional<WebSettings> read = webSettings(http, credentials.path(), &warning, &error);
    // The names in the http section are relative and are looked up in the credentials folder.
    ASSERT_TRUE(read) << error.toStdString();
    ASSERT_TRUE(read->tls);
    EXPECT_EQ(read->token, kToken);
    // Only the TLS part is taken over; port, token and limits stay those of the fixture. Once it
    // is set, url() gives https addresses.
    settings.tls = read->tls;
    start();
    // Checked against the test authority, as a browser would against the plant's.
    QSslConfiguration trust = QSslConfiguration::defaultConfiguration();
    // Replaces the system's authorities, so the request succeeds only if the certificate leads to
    // the test authority and fits 127.0.0.1.
    trust.setCaCertificates(QSslCertificate::fromPath(credentials.filePath("web-ca.pem")));
    QNetworkRequest request(url("/api/bus"));
    request.setSslConfiguration(trust);
    const Reply bus = ask(request);
    EXPECT_EQ(bus.status, 200);
    EXPECT_EQ(QJsonDocument::fromJson(bus.body).object().value("bus").toString(), "hall");
    QWebSocket viewer;
    viewer.setSslConfiguration(trust);
    QStringList updates;
    QObject::connect(&viewer, &QWebSocket::textMessageReceived, [&](const QString& text) { updates << text; });
    viewer.open(QUrl(QStringLiteral("wss://127.0.0.1:%1/ws").arg(face->port())));
    EXPECT_TRUE(waitFor([&] { return !updates.isEmpty(); }));
    // Plain HTTP on the HTTPS port gets nothing.
    EXPECT_FALSE(raw("GET /api/bus HTTP/1.1\r\n\r\n", 500).contains("\"bus\""));
    // A connection counts from its first byte, before any handshake: silent ones cannot pile up.
    const int before = face->clientCount();
    // This socket sends nothing at all and still has to raise the count by one. It is compared
    // with the count before because the viewer, and connections kept alive, may still be included.
    QTcpSocket silent;
    silent.connectToHost(QHostAddress::LocalHost, face->port());
    ASSERT_TRUE(silent.waitForConnected(2000));
    EXPECT_TRUE(waitFor([&] { return face->clientCount() == before + 1; }));
}

TEST(WebSettings, EveryUnusableFileIsNamedByItsKey)
{
    QTemporaryDir dir;
    ASSERT_TRUE(makeCredentials(dir));
    struct Case {
        const char* name;
        const char* tokenFile;
        const char* certFile;
        const char* keyFile;
        const char* error;
    };
    // In each case the file under test is the one that cannot be used; the others are either good
    // or left empty, which means not configured. The two swapped cases are files that exist and
    // can be read but hold the wrong kind of content.
    const Case cases[] = {
        {"an empty token file", "empty", "", "", "http.tokenFile: "},
        {"no token file", "missing", "", "", "http.tokenFile: "},
        {"no certificate file", "", "missing", "web.key", "http.certFile: "},
        {"a key for a certificate", "", "web.key", "web.key", "http.certFile: "},
        {"no key file", "", "web.pem", "missing", "http.keyFile: "},
        {"a certificate for a key", "", "web.pem", "web.pem", "http.keyFile: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpConfig http;
        http.tokenFile = c.tokenFile;
        http.certFile = c.certFile;
        http.keyFile = c.keyFile;
        QString warning;
        QString error;
        EXPECT_FALSE(webSettings(http, dir.path(), &warning, &error));
        // The error starts with the key from the configuration, so the user knows which entry to
        // correct.
        EXPECT_TRUE(error.startsWith(c.error)) << error.toStdString();
    }
}

/// A WebSocket client that never reads: the face's updates pile up for it.
std::unique_ptr<QTcpSocket> deafViewer(quint16 port)
{
    auto deaf = std::make_unique<QTcpSocket>();
    deaf->connectToHost(QHostAddress::LocalHost, port);
    EXPECT_TRUE(deaf->waitForConnected(2000));
    // Qt then takes at most one byte from the system, the system's receive buffer fills up, and
    // TCP stops the sender. It has to be set before the handshake, or updates could be read
    // unhindered at first.
    deaf->setReadBufferSize(1);
    // The handshake is written by hand because QWebSocket would read the frames and answer pings
    // by itself.
    deaf->write("GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
    return deaf;
}

TEST_F(WebFaceTest, ConnectionsAreBoundedInNumberAndIdleTime)
{
    settings.idleMs = 600;
    start();
    // A viewer that answers no ping and connections that send nothing fill the face.
    const auto deaf = deafViewer(face->port());
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    // With maxClients at 4, three silent connections and the deaf viewer fill every place.
    for (int i = 0; i < settings.maxClients - 1; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        idle.back()->connectToHost(QHostAddress::LocalHost, face->port());
        ASSERT_TRUE(idle.back()->waitForConnected(2000));
    }
    ASSERT_TRUE(waitFor([&] { return face->clientCount() == settings.maxClients; }));
    // Asked twice, as the refusal is to be logged once but counted each time: the counter at the
    // end of the test has to be 2.
    EXPECT_TRUE(raw("GET /api/bus HTTP/1.1\r\n\r\n").startsWith("HTTP/1.1 503"));
    EXPECT_TRUE(raw("GET /api/bus HTTP/1.1\r\n\r\n").startsWith("HTTP/1.1 503"));
    EXPECT_EQ(log.filter("http.maxClients").size(), 1) << log.join('\n').toStdString();
    // All of them closed after their time.
    ASSERT_TRUE(waitFor([&] { return face->clientCount() == 0; }, 5000)) << face->clientCount();
    // Only the WebSocket viewer is pinged. The three others never sent a request and are closed
    // for their silence alone.
    EXPECT_EQ(log.filter("answers no ping").size(), 1) << log.join('\n').toStdString();
    for (const auto& socket : idle)
        EXPECT_TRUE(waitFor([&] { return socket->state() == QAbstractSocket::UnconnectedState; }));
    // The places are free again, so a new request is served. It asks for a close so that raw()
    // need not wait for the idle limit.
    EXPECT_TRUE(raw("GET /api/bus HTTP/1.1\r\nConnection: close\r\n\r\n").startsWith("HTTP/1.1 200"));
    EXPECT_EQ(metric(get("/metrics").body, "telvora_web_refused_connections_total"), 2);
}

TEST_F(WebFaceTest, AViewerThatDoesNotReadIsDroppedAtItsBacklogBound)
{
    // Pings would take a minute; updates every millisecond fill the socket buffers within seconds.
    settings.idleMs = 60000;
    // The buffers of both sockets have to be full before data piles up in the face itself, and
    // only that backlog counts towards the 16 KiB bound. Hence the fast updates here and the wait
    // of up to 20 seconds below.
    settings.refreshMs = 1;
    settings.maxBacklogBytes = 16 * 1024;
    start();
    const auto deaf = deafViewer(face->port());
    ASSERT_TRUE(waitFor([&] { return face->clientCount() == 1; }));
    EXPECT_TRUE(waitFor([&] { return face->clientCount() == 0; }, 20000));
    // The log entry shows that the backlog ended the connection and not a missed ping.
    EXPECT_EQ(log.filter("does not read its updates").size(), 1) << log.join('\n').toStdString();
}

TEST_F(WebFaceTest, APageOfAnotherSiteGetsNoViewerConnection)
{
    start();
    // Ends after the last header without the blank line, so that each check can add its Origin
    // header and then close the head.
    const QByteArray handshake = "GET /ws HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(face->port()) +
                                 "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                 "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n";
    // Browsers let any page open a WebSocket to any host and only state the page's origin in this
    // header. The face has to compare it with the host that was asked for and refuse a different
    // one.
    EXPECT_TRUE(raw(handshake + "Origin: http://evil.example\r\n\r\n").startsWith("HTTP/1.1 403"));
    // An accepted connection stays open, so raw() would wait its full three seconds; 300 ms is
    // enough for the answer to the handshake.
    const QByteArray same = raw(handshake + "Origin: http://127.0.0.1:" + QByteArray::number(face->port()) + "\r\n\r\n", 300);
    EXPECT_TRUE(same.startsWith("HTTP/1.1 101")) << same.constData();
}

} // namespace
} // namespace telvora::bridge
