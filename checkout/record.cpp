/*
 * Turns a checkout's record into JSON and back, and keeps it in a file. toJson() and fromJson()
 * mirror each other key by key, except for the totals and the joined frame lists, which are worked
 * out on writing and not read back. Reading goes through one shared json::Reader: after a failure
 * the code carries on with default values, and fromJson() asks at the end whether anything failed,
 * so a half-read record is not returned. filesFor() chooses the names, a fixed one for the
 * progress and a free number for the evidence and the report.
 */
#include "checkout/record.h"

#include "files/jsonreader.h"
#include "files/wholefile.h"
#include "protocol/frame.h"
#include "traffic/traffic.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace telvora::checkout {

namespace {

/// A checkout of 40 points with their observations is some tens of kilobytes.
constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

// The position is the enumerator's number in both directions: verdictName() indexes with it,
// verdictOf() casts it back. A new word goes at the same place as in the enum, and the bound in
// verdictOf() grows with it; words in use must stay, as saved files contain them.
const char* const kVerdicts[] = {"pass", "fail", "skip"};
// The same holds for the states, with the loop bound of 4 in fromJson().
const char* const kStates[] = {"running", "paused", "aborted", "finished"};

QJsonObject momentJson(const Moment& m)
{
    return {{QStringLiteral("t_us"), m.tUs}, {QStringLiteral("wall"), m.wall}};
}

QJsonArray framesJson(const std::vector<quint64>& frames)
{
    QJsonArray a;
    // JSON values in Qt have no unsigned 64-bit form, so the numbers go in as qint64 and
    // Back::frames() casts them back.
    for (const quint64 f : frames)
        a.append(qint64(f));
    return a;
}

QJsonObject portBytesJson(const std::array<quint8, module::kPortCount>& bytes)
{
    QJsonObject o;
    // The keys are the names from module::port(), and Back::portBytes() asks for the same ones, so
    // a renamed port no longer finds its byte in a saved file.
    for (int p = 0; p < module::kPortCount; ++p)
        o.insert(QLatin1String(module::port(p).name), HexByteToStr2(bytes[size_t(p)]));
    return o;
}

QString lineKey(int line)
{
    return IntToStr2(line);
}

/// Reading back what toJson() wrote: every key this program needs is there, of its type.
class Back {
public:
    explicit Back(json::Reader& r) : m_r(r) {}

    // `path` is the place of `o` with its closing dot, such as "module.", and serves only to name
    // the key to the reader, here as "module.port". Where the reader has no value the result is
    // empty, so callers can go on and ask failed() later; number() does the same with 0.
    QString string(const QJsonObject& o, const QString& key, const QString& path)
    {
        return m_r.string(m_r.member(o, key, path + key), path + key).value_or(QString());
    }
    qint64 number(const QJsonObject& o, const QString& key, const QString& path)
    {
        return m_r.wholeNumber(m_r.member(o, key, path + key), path + key).value_or(0);
    }
    QJsonObject object(const QJsonObject& o, const QString& key, const QString& path)
    {
        return m_r.object(m_r.member(o, key, path + key), path + key);
    }
    QJsonArray array(const QJsonObject& o, const QString& key, const QString& path)
    {
        const QJsonValue v = m_r.member(o, key, path + key);
        // Asks failed() first, so that a missing key is not reported as a wrong type as well.
        // toArray() gives an empty array for other types, and the caller's loop then does nothing.
        if (!m_r.failed() && !v.isArray())
            m_r.fail(path + key, json::shown(v) + QStringLiteral(" is not an array"));
        return v.toArray();
    }
    Moment moment(const QJsonObject& o, const QString& key, const QString& path)
    {
        const QJsonObject m = object(o, key, path);
        const QString p = path + key + QLatin1Char('.');
        return {number(m, QStringLiteral("t_us"), p), string(m, QStringLiteral("wall"), p)};
    }
    std::vector<quint64> frames(const QJsonObject& o, const QString& path)
    {
        std::vector<quint64> out;
        for (const QJsonValue& v : array(o, QStringLiteral("frames"), path))
            out.push_back(quint64(m_r.wholeNumber(v, path + QStringLiteral("frames")).value_or(0)));
        return out;
    }
    int line(const QJsonObject& o, const QString& key, const QString& path)
    {
        const QString text = string(o, key, path);
        bool ok = false;
        const int n = text.toInt(&ok);
        if (!m_r.failed() && (!ok || n < 1 || n > module::kLineCount))
            m_r.fail(path + key, json::shown(text) + QStringLiteral(" is not a line"));
        return n;
    }
    std::array<quint8, module::kPortCount> portBytes(const QJsonObject& o, const QString& key, const QString& path)
    {
        std::array<quint8, module::kPortCount> bytes{};
        const QJsonObject ports = object(o, key, path);
        for (int p = 0; p < module::kPortCount; ++p) {
            const QString name = QLatin1String(module::port(p).name);
            const QString at = path + key + QLatin1Char('.');
            bytes[size_t(p)] = m_r.hexByte(m_r.member(ports, name, at + name), at + name).value_or(0);
        }
        return bytes;
    }

private:
    json::Reader& m_r;
};

} // namespace

QString verdictName(Verdict verdict)
{
    return QLatin1String(kVerdicts[int(verdict)]);
}

std::optional<Verdict> verdictOf(const QString& name)
{
    for (int v = 0; v < 3; ++v) {
        if (name == QLatin1String(kVerdicts[v]))
            return Verdict(v);
    }
    return std::nullopt;
}

QString stateName(State state)
{
    return QLatin1String(kStates[int(state)]);
}

Moment Moment::now()
{
    // Two readings taken one after the other: a count in microseconds for measuring between
    // moments, and the UTC wall time with milliseconds for people. The wall time is plain text
    // from here on; fromJson() takes it back without parsing it.
    return {traffic::monotonicUs(), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)};
}

const PointRecord* Record::point(int line) const
{
    // Searches from the front, so the first record of a line is found if it had two. The pointer
    // goes into `points` and may dangle once the vector grows; null means that the line has no
    // result yet.
    for (const PointRecord& p : points) {
        if (p.line == line)
            return &p;
    }
    return nullptr;
}

// Copies what names the site and the module, so the record can be read without the site file. What
// the module itself reports (BIOS, status, directions, outputs found) is not set here.
Record Record::of(const site::Site& site, const site::Module& module)
{
    Record r;
    r.siteName = site.name;
    r.siteSha256 = QString::fromLatin1(site.sha256);
    r.port = module.port;
    r.address = module.address;
    r.rate = module.rate;
    r.moduleName = module.name;
    r.location = module.location;
    return r;
}

Summary Record::summary() const
{
    Summary s;
    // The conditional picks one of three counters by reference and ++ raises it, so a result that
    // is neither Pass nor Fail counts as skipped: pass, fail, skip, pass gives 2, 1 and 1.
    for (const PointRecord& p : points) {
        (p.result == Verdict::Pass ? s.passed : p.result == Verdict::Fail ? s.failed : s.skipped)++;
    }
    s.wiringFaults = int(faults.size());
    return s;
}

QJsonObject Record::toJson() const
{
    QJsonArray pointArray;
    for (const PointRecord& p : points) {
        QJsonArray observations;
        for (const Observation& o : p.observations)
            observations.append(QJsonObject{{QStringLiteral("action"), o.action},
                                            {QStringLiteral("observed"), o.observed},
                                            {QStringLiteral("at"), momentJson(o.at)},
                                            {QStringLiteral("frames"), framesJson(o.frames)}});
        QJsonArray edges;
        for (const Edge& e : p.edges)
            edges.append(QJsonObject{{QStringLiteral("level"), e.level},
                                     {QStringLiteral("at"), momentJson(e.at)},
                                     {QStringLiteral("frame"), qint64(e.frame)}});
        // The frames of a point are those of its observations in order: {4, 5} and {5, 6} give 4,
        // 5, 5, 6, with doubles kept. The frames of the edges are not added; each edge carries its
        // own.
        std::vector<quint64> frames;
        for (const Observation& o : p.observations)
            frames.insert(frames.end(), o.frames.begin(), o.frames.end());
        QJsonObject point{
            {QStringLiteral("point"), lineKey(p.line)},
            {QStringLiteral("tag"), p.tag},
            {QStringLiteral("text"), p.text},
            {QStringLiteral("direction"), site::directionName(p.direction)},
            {QStringLiteral("action"), p.action},
            {QStringLiteral("expected"), p.expected},
            {QStringLiteral("observed"), p.observed},
            {QStringLiteral("result"), verdictName(p.result)},
            {QStringLiteral("operator"), p.operatorName},
            {QStringLiteral("note"), p.note},
            {QStringLiteral("at"), momentJson(p.at)},
            {QStringLiteral("frames"), framesJson(frames)},
            {QStringLiteral("observations"), observations},
            {QStringLiteral("edges"), edges},
        };
        // A negative value is not written at all; fromJson() then finds no key and leaves the
        // field as PointRecord sets it up.
        if (p.active >= 0)
            point.insert(QStringLiteral("active"), p.active);
        pointArray.append(point);
    }
    QJsonArray faultArray;
    for (const WiringFault& f : faults)
        faultArray.append(QJsonObject{{QStringLiteral("during"), lineKey(f.during)},
                                      {QStringLiteral("moved"), lineKey(f.moved)},
                                      {QStringLiteral("text"), f.text},
                                      {QStringLiteral("at"), momentJson(f.at)},
                                      {QStringLiteral("frame"), qint64(f.frame)}});
    // Counted from the points at this moment, so the totals cannot disagree with the list beside
    // them.
    const Summary s = summary();
    // QJsonObject keeps its keys sorted, so the order written here is not the order in the file,
    // and moving a line changes nothing there.
    return QJsonObject{
        {QStringLiteral("format"), kFormat},
        {QStringLiteral("version"), kVersion},
        {QStringLiteral("state"), stateName(state)},
        {QStringLiteral("site"),
         QJsonObject{{QStringLiteral("name"), siteName}, {QStringLiteral("sha256"), siteSha256}}},
        {QStringLiteral("module"),
         QJsonObject{{QStringLiteral("port"), port},
                     {QStringLiteral("id"), IntToStr2(address)},
                     {QStringLiteral("rate"), rate},
                     {QStringLiteral("name"), moduleName},
                     {QStringLiteral("location"), location},
                     {QStringLiteral("bios"), QJsonObject{{QStringLiteral("name"), biosName},
                                                          {QStringLiteral("version"), biosVersion}}},
                     {QStringLiteral("status"), status},
                     {QStringLiteral("directions"), portBytesJson(directions)},
                     {QStringLiteral("outputsFound"), portBytesJson(outputsFound)}}},
        {QStringLiteral("operator"), operatorName},
        {QStringLiteral("started"), momentJson(started)},
        {QStringLiteral("ended"), momentJson(ended)},
        {QStringLiteral("differences"), QJsonArray::fromStringList(differences)},
        {QStringLiteral("points"), pointArray},
        {QStringLiteral("wiringFaults"), faultArray},
        {QStringLiteral("summary"), QJsonObject{{QStringLiteral("passed"), s.passed},
                                                {QStringLiteral("failed"), s.failed},
                                                {QStringLiteral("skipped"), s.skipped},
                                                {QStringLiteral("wiringFaults"), s.wiringFaults}}},
    };
}

std::optional<Record> Record::fromJson(const QJsonObject& root, QString* error)
{
    json::Reader r;
    Back b(r);
    Record rec;
    const QString format = b.string(root, QStringLiteral("format"), {});
    if (!r.failed() && format != kFormat)
        r.fail(QStringLiteral("format"), QStringLiteral("%1 is not \"%2\"").arg(json::shown(format), kFormat));
    const qint64 version = b.number(root, QStringLiteral("version"), {});
    // Versions from 1 up to kVersion are read by the same code below, without a branch on the
    // number. A key added later must therefore be optional, as "active" is, if files without it
    // are still to be read.
    if (!r.failed() && (version < 1 || version > kVersion))
        r.fail(QStringLiteral("version"), QStringLiteral("%1 is not a version this program reads").arg(version));
    const QString state = b.string(root, QStringLiteral("state"), {});
    bool knownState = false;
    for (int s = 0; s < 4; ++s) {
        if (state == QLatin1String(kStates[s])) {
            rec.state = State(s);
            knownState = true;
        }
    }
    if (!r.failed() && !knownState)
        r.fail(QStringLiteral("state"), json::shown(state) + QStringLiteral(" is not a state"));
    const QJsonObject siteObject = b.object(root, QStringLiteral("site"), {});
    rec.siteName = b.string(siteObject, QStringLiteral("name"), QStringLiteral("site."));
    rec.siteSha256 = b.string(siteObject, QStringLiteral("sha256"), QStringLiteral("site."));
    const QJsonObject m = b.object(root, QStringLiteral("module"), {});
    const QString mp = QStringLiteral("module.");
    rec.port = b.string(m, QStringLiteral("port"), mp);
    const QString id = b.string(m, QStringLiteral("id"), mp);
    // Text that is no number becomes 0, and the range check judges it like any other address.
    rec.address = id.toInt();
    if (!r.failed() && (rec.address < module::kFirstAddress || rec.address > module::kLastAddress))
        r.fail(mp + QStringLiteral("id"), json::shown(id) + QStringLiteral(" is not an address"));
    rec.rate = qint32(b.number(m, QStringLiteral("rate"), mp));
    rec.moduleName = b.string(m, QStringLiteral("name"), mp);
    rec.location = b.string(m, QStringLiteral("location"), mp);
    const QJsonObject bios = b.object(m, QStringLiteral("bios"), mp);
    rec.biosName = b.string(bios, QStringLiteral("name"), mp + QStringLiteral("bios."));
    rec.biosVersion = b.string(bios, QStringLiteral("version"), mp + QStringLiteral("bios."));
    rec.status = b.string(m, QStringLiteral("status"), mp);
    rec.directions = b.portBytes(m, QStringLiteral("directions"), mp);
    rec.outputsFound = b.portBytes(m, QStringLiteral("outputsFound"), mp);
    rec.operatorName = b.string(root, QStringLiteral("operator"), {});
    rec.started = b.moment(root, QStringLiteral("started"), {});
    rec.ended = b.moment(root, QStringLiteral("ended"), {});
    for (const QJsonValue& v : b.array(root, QStringLiteral("differences"), {}))
        rec.differences << r.string(v, QStringLiteral("differences")).value_or(QString());
    const QJsonArray points = b.array(root, QStringLiteral("points"), {});
    // Stops at the first failure, since the record is dropped anyway and the remaining elements
    // need not be walked.
    for (qsizetype i = 0; i < points.size() && !r.failed(); ++i) {
        const QString pp = QStringLiteral("points[%1].").arg(i);
        // chopped(1) takes the dot off, so a wrong element is named "points[2]" and its keys
        // "points[2].tag" and so on.
        const QJsonObject o = r.object(points.at(i), pp.chopped(1));
        PointRecord p;
        p.line = b.line(o, QStringLiteral("point"), pp);
        p.tag = b.string(o, QStringLiteral("tag"), pp);
        p.text = b.string(o, QStringLiteral("text"), pp);
        p.direction = b.string(o, QStringLiteral("direction"), pp) == QLatin1String("output") ? site::Direction::Output
                                                                                                : site::Direction::Input;
        if (o.contains(QStringLiteral("active")))
            p.active = int(b.number(o, QStringLiteral("active"), pp));
        p.action = b.string(o, QStringLiteral("action"), pp);
        p.expected = b.string(o, QStringLiteral("expected"), pp);
        p.observed = b.string(o, QStringLiteral("observed"), pp);
        const QString result = b.string(o, QStringLiteral("result"), pp);
        const std::optional<Verdict> verdict = verdictOf(result);
        if (!r.failed() && !verdict)
            r.fail(pp + QStringLiteral("result"), json::shown(result) + QStringLiteral(" is not pass, fail or skip"));
        // Fail only fills the field: without a verdict the reader has failed, and this record is
        // not returned.
        p.result = verdict.value_or(Verdict::Fail);
        p.operatorName = b.string(o, QStringLiteral("operator"), pp);
        p.note = b.string(o, QStringLiteral("note"), pp);
        p.at = b.moment(o, QStringLiteral("at"), pp);
        const QJsonArray observations = b.array(o, QStringLiteral("observations"), pp);
        for (qsizetype k = 0; k < observations.size() && !r.failed(); ++k) {
            const QString op = pp + QStringLiteral("observations[%1].").arg(k);
            const QJsonObject ob = r.object(observations.at(k), op.chopped(1));
            // Filled by position, so these calls must follow the order of the members; a braced
            // list also fixes that they run from left to right.
            p.observations.push_back({b.string(ob, QStringLiteral("action"), op),
                                      b.string(ob, QStringLiteral("observed"), op),
                                      b.moment(ob, QStringLiteral("at"), op), b.frames(ob, op)});
        }
        const QJsonArray edges = b.array(o, QStringLiteral("edges"), pp);
        for (qsizetype k = 0; k < edges.size() && !r.failed(); ++k) {
            const QString ep = pp + QStringLiteral("edges[%1].").arg(k);
            const QJsonObject e = r.object(edges.at(k), ep.chopped(1));
            p.edges.push_back({int(b.number(e, QStringLiteral("level"), ep)), b.moment(e, QStringLiteral("at"), ep),
                               quint64(b.number(e, QStringLiteral("frame"), ep))});
        }
        rec.points.push_back(std::move(p));
    }
    const QJsonArray faults = b.array(root, QStringLiteral("wiringFaults"), {});
    for (qsizetype i = 0; i < faults.size() && !r.failed(); ++i) {
        const QString fp = QStringLiteral("wiringFaults[%1].").arg(i);
        const QJsonObject o = r.object(faults.at(i), fp.chopped(1));
        rec.faults.push_back({b.line(o, QStringLiteral("during"), fp), b.line(o, QStringLiteral("moved"), fp),
                              b.string(o, QStringLiteral("text"), fp), b.moment(o, QStringLiteral("at"), fp),
                              quint64(b.number(o, QStringLiteral("frame"), fp))});
    }
    // Everything above reports into `r`, and this is where it counts: on a failure nothing of the
    // record is returned, however much was read. A caller that passes null for `error` learns only
    // that it failed.
    if (r.failed()) {
        if (error)
            *error = r.error();
        return std::nullopt;
    }
    return rec;
}

std::optional<Record> readRecordFile(const QString& path, QString* error)
{
    QString problem;
    std::optional<Record> record;
    // Three steps can fail: getting the bytes, parsing them and reading the fields. Each leaves
    // its reason in `problem`, and the path is put before it once, at the end.
    if (const std::optional<QByteArray> data =
            readSmallFile(path, kMaxFileBytes, QStringLiteral("a checkout file"), &problem)) {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(*data, &parseError);
        if (parseError.error != QJsonParseError::NoError || !document.isObject())
            problem = QStringLiteral("not a JSON object");
        else
            record = Record::fromJson(document.object(), &problem);
    }
    if (!record && error)
        *error = outsideText(path, 4096) + QStringLiteral(": ") + problem;
    return record;
}

bool writeRecordFile(const QString& path, const Record& record, QString* error)
{
    QString problem;
    if (writeWholeFile(path, QJsonDocument(record.toJson()).toJson(QJsonDocument::Indented), &problem))
        return true;
    // `error` is written on a failure only, so a caller must go by the result and not by the text.
    if (error)
        *error = path + QStringLiteral(": ") + problem;
    return false;
}

Files filesFor(const QString& folder, int address)
{
    const QDir dir(folder);
    const QString base = QStringLiteral("checkout-%1").arg(IntToStr2(address));
    Files files;
    // No number here: each checkout of this address in this folder gets the same progress file, so
    // a later start can find it.
    files.progress = dir.filePath(base + QStringLiteral(".progress.json"));
    // Goes up until neither name is taken, so evidence and report share a number: if 1 has only a
    // PDF, both get 2. Nothing is created here, so a second call gives the same names until one of
    // the files is written.
    for (int n = 1;; ++n) {
        files.evidence = dir.filePath(QStringLiteral("%1-%2.evidence.json").arg(base).arg(n));
        files.report = dir.filePath(QStringLiteral("%1-%2.pdf").arg(base).arg(n));
        if (!QFileInfo::exists(files.evidence) && !QFileInfo::exists(files.report))
            return files;
    }
}

} // namespace telvora::checkout
