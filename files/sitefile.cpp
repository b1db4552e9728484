/*
 * Turns the JSON of a site file into a Site and answers lookups by address, line number and tag.
 * readSiteFile() loads the bytes and passes them to fromJson(), which reads the top level and
 * calls readModule() for each module, which in turn calls readLine(). One Reader goes down through
 * all of them and carries the failure: the inner functions return half-filled values, which count
 * only while r.failed() is false. fromJson() checks that before it gives out a Site. The lookups
 * return pointers into the Site, so it has to outlive them.
 */
#include "files/sitefile.h"

#include "files/jsonkeys.h"
#include "files/jsonreader.h"
#include "protocol/frame.h"
#include "protocol/modulefacts.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <map>

namespace telvora::site {

namespace {

const QString kKeyFormat = QStringLiteral("format");
const QString kKeyVersion = QStringLiteral("version");
const QString kKeySite = QStringLiteral("site");
const QString kKeyModules = QStringLiteral("modules");
const QString kKeyPort = QStringLiteral("port");
const QString kKeyId = QStringLiteral("id");
const QString kKeyRate = QStringLiteral("rate");
const QString kKeyName = QStringLiteral("name");
const QString kKeyLocation = QStringLiteral("location");
const QString kKeyLines = QStringLiteral("lines");
const QString kKeyTag = QStringLiteral("tag");
const QString kKeyText = QStringLiteral("text");
const QString kKeyDirection = QStringLiteral("direction");
const QString kKeyLoopback = QStringLiteral("loopback");
const QString kKeyNormal = QStringLiteral("normal");
const QString kKeyActive = QStringLiteral("active");

/// A plant of many cabinets stays far below this.
constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;
// Both limits are compared with QString::size(), which counts UTF-16 units: a character outside
// the basic plane takes two.
constexpr int kMaxTagLength = 64;
constexpr int kMaxTextLength = 200;

using json::Reader;
using json::shown;

// The two separators are named one by one because Unicode puts them in categories of their own,
// not among the controls, although they break a line just as a newline does.
bool hasControlCharacter(const QString& text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return true;
    }
    return false;
}

/// A name shown in a window, a terminal and a topic: one line, not too long.
std::optional<QString> name(Reader& r, const QJsonValue& value, const QString& path, int maxLength,
                            bool mayBeEmpty)
{
    const std::optional<QString> text = r.string(value, path);
    if (!text)
        return std::nullopt;
    // Trimming serves this test only: a tag of three blanks is refused as empty, while blanks
    // around a real name are returned with it.
    if (!mayBeEmpty && text->trimmed().isEmpty())
        r.fail(path, QCoreApplication::translate("SiteFile", "is empty"));
    else if (hasControlCharacter(*text))
        r.fail(path,
               QCoreApplication::translate("SiteFile", "%1 holds a control character").arg(shown(value)));
    else if (text->size() > maxLength)
        r.fail(path, QCoreApplication::translate("SiteFile", "longer than %1 characters").arg(maxLength));
    // This asks about the whole Reader, so a failure recorded earlier, under another key, also
    // gives nullopt for a text that is fine by itself.
    if (r.failed())
        return std::nullopt;
    return *text;
}

/// "01".."NN": exactly two decimal digits.
std::optional<int> twoDigits(const QString& text, int last)
{
    static const QRegularExpression kTwoDigits(QStringLiteral("^[0-9]{2}$"));
    if (!kTwoDigits.match(text).hasMatch())
        return std::nullopt;
    const int n = text.toInt();
    // "00" gives 0 and is refused, as is "41" when last is 40. Since 0 is never returned,
    // Line::loopback can use it for none.
    if (n < 1 || n > last)
        return std::nullopt;
    return n;
}

// A number other than 0 or 1 is recorded in r and comes back as nullopt. What that turns into is
// up to the caller: active falls back to 0, normal stays unset.
std::optional<int> level(Reader& r, const QJsonValue& value, const QString& path)
{
    const std::optional<qint64> n = r.wholeNumber(value, path);
    if (n && *n != 0 && *n != 1) {
        r.fail(path, QCoreApplication::translate("SiteFile", "%1 is not 0 or 1").arg(*n));
        return std::nullopt;
    }
    return n ? std::optional<int>(int(*n)) : std::nullopt;
}

QString lineKey(int line)
{
    return IntToStr2(line);
}

// The line number comes from the key, already checked by readModule(). After a failure the Line is
// returned as far as it was filled, so the caller must look at r.failed() before using it.
Line readLine(Reader& r, const QJsonValue& value, int lineNumber, const QString& path)
{
    Line line;
    line.line = lineNumber;
    const QJsonObject o = r.object(value, path);
    const QString prefix = path + QLatin1Char('.');
    // The keys of both directions are listed because the direction is not known yet; those that do
    // not fit it are refused further down.
    r.onlyKeys(o, prefix, {kKeyTag, kKeyText, kKeyDirection, kKeyLoopback, kKeyNormal, kKeyActive});
    if (const auto tag = name(r, r.member(o, kKeyTag, prefix + kKeyTag), prefix + kKeyTag, kMaxTagLength, false)) {
        // A tag stands where a line number or "all" may stand (telvora set TAG 0).
        bool number = false;
        // "7" and "07" convert and are refused, as is "ALL"; "P-7" does not convert and stays a
        // tag.
        tag->toInt(&number);
        if (number || tag->compare(QLatin1String("all"), Qt::CaseInsensitive) == 0)
            r.fail(prefix + kKeyTag,
                   QCoreApplication::translate("SiteFile", "%1 reads as a line; a tag needs a name")
                       .arg(shown(*tag)));
        line.tag = *tag;
    }
    // Optional keys are looked up with contains() first, so a missing one leaves the default in
    // Line and is no failure.
    if (o.contains(kKeyText)) {
        if (const auto text = name(r, o.value(kKeyText), prefix + kKeyText, kMaxTextLength, true))
            line.text = *text;
    }
    const std::optional<QString> direction =
        r.string(r.member(o, kKeyDirection, prefix + kKeyDirection), prefix + kKeyDirection);
    // An empty optional equals neither word and also skips the last branch, so a direction that
    // could not be read gets no second message here.
    if (direction == QLatin1String("input"))
        line.direction = Direction::Input;
    else if (direction == QLatin1String("output"))
        line.direction = Direction::Output;
    else if (direction)
        r.fail(prefix + kKeyDirection,
               QCoreApplication::translate("SiteFile", "%1 is not \"input\" or \"output\"")
                   .arg(shown(*direction)));
    // The checks below depend on the direction. After a failure it may still be the default Input,
    // and an output would be blamed for its loopback or active key.
    if (r.failed())
        return line;
    // An output with "normal" fails, and so does an input with "loopback" or "active", even when
    // the value would be a valid one.
    const bool output = line.direction == Direction::Output;
    // Keys of the other direction are refused: they would be read as something they are not.
    for (const QString& key : output ? QStringList{kKeyNormal} : QStringList{kKeyLoopback, kKeyActive}) {
        if (o.contains(key))
            r.fail(prefix + key,
                   output ? QCoreApplication::translate("SiteFile", "only an input line has one")
                          : QCoreApplication::translate("SiteFile", "only an output line has one"));
    }
    if (o.contains(kKeyLoopback)) {
        // The value is a string such as "07", which gives 7, and not a JSON number. Only its range
        // is checked here, since this function does not see the other lines of the module.
        const std::optional<QString> text = r.string(o.value(kKeyLoopback), prefix + kKeyLoopback);
        const std::optional<int> n = text ? twoDigits(*text, module::kLineCount) : std::nullopt;
        if (text && !n)
            r.fail(
                prefix + kKeyLoopback,
                QCoreApplication::translate("SiteFile", "%1 is not a line \"01\"..\"40\"").arg(shown(*text)));
        line.loopback = n.value_or(0);
    }
    if (o.contains(kKeyActive))
        line.active = level(r, o.value(kKeyActive), prefix + kKeyActive).value_or(0);
    // Without the key normal stays empty, which keeps "not said" apart from a level of 0.
    if (o.contains(kKeyNormal))
        line.normal = level(r, o.value(kKeyNormal), prefix + kKeyNormal);
    return line;
}

// Reads the module's own keys first and its lines after them, because the loopback check needs the
// lines in place. Like readLine(), it returns what it has after a failure.
Module readModule(Reader& r, const QJsonValue& value, const QString& path)
{
    Module m;
    const QJsonObject o = r.object(value, path);
    const QString prefix = path + QLatin1Char('.');
    r.onlyKeys(o, prefix, {kKeyPort, kKeyId, kKeyRate, kKeyName, kKeyLocation, kKeyLines});
    if (const auto port = name(r, r.member(o, kKeyPort, prefix + kKeyPort), prefix + kKeyPort, 4096, false))
        m.port = *port;
    if (const auto id = r.string(r.member(o, kKeyId, prefix + kKeyId), prefix + kKeyId)) {
        const std::optional<int> address = twoDigits(*id, module::kLastAddress);
        if (!address)
            r.fail(prefix + kKeyId,
                   QCoreApplication::translate("SiteFile", "%1 is not an address \"01\"..\"32\"")
                       .arg(shown(*id)));
        // The 1 is only a filler that keeps the address within 1..32; r has failed by then, so no
        // Site with it is given out.
        m.address = address.value_or(1);
    }
    if (o.contains(kKeyRate)) {
        if (const auto rate = r.wholeNumber(o.value(kKeyRate), prefix + kKeyRate)) {
            // The range is tested before the cast to qint32. Without that 4294976896, which is
            // 2^32 + 9600, would be narrowed to 9600 and pass as a valid rate.
            if (*rate <= 0 || *rate > INT32_MAX || !module::bitRateIndex(qint32(*rate)))
                r.fail(prefix + kKeyRate, QCoreApplication::translate("JsonReader", "%1 is not one of %2")
                                              .arg(*rate)
                                              .arg(module::bitRateTexts().join(QStringLiteral(", "))));
            else
                m.rate = qint32(*rate);
        }
    }
    if (o.contains(kKeyName)) {
        if (const auto text = name(r, o.value(kKeyName), prefix + kKeyName, kMaxTextLength, true))
            m.name = *text;
    }
    if (o.contains(kKeyLocation)) {
        if (const auto text = name(r, o.value(kKeyLocation), prefix + kKeyLocation, kMaxTextLength, true))
            m.location = *text;
    }
    const QString linesPath = prefix + kKeyLines;
    const QJsonObject lines = r.object(r.member(o, kKeyLines, linesPath), linesPath);
    // QJsonObject iterates in the sorted order of its keys. With two digits that is also the order
    // of the numbers, "02" before "10", which is how m.lines comes to be in line order.
    for (auto it = lines.begin(); it != lines.end() && !r.failed(); ++it) {
        const QString path = linesPath + QLatin1Char('.') + outsideText(it.key());
        const std::optional<int> number = twoDigits(it.key(), module::kLineCount);
        if (!number) {
            r.fail(path, QCoreApplication::translate("SiteFile", "not a line \"01\"..\"40\""));
            // Leaves before *number is used below, as the optional is empty here.
            break;
        }
        m.lines.push_back(readLine(r, it.value(), *number, path));
    }
    for (const Line& line : m.lines) {
        if (r.failed() || !line.loopback)
            break;
        const QString path = linesPath + QLatin1Char('.') + lineKey(line.line) + QLatin1Char('.') + kKeyLoopback;
        const Line* target = m.find(line.loopback);
        if (!target)
            r.fail(path, QCoreApplication::translate("SiteFile", "line %1 is not in lines")
                             .arg(lineKey(line.loopback)));
        else if (target->direction != Direction::Input)
            r.fail(path, QCoreApplication::translate("SiteFile", "line %1 is not an input")
                             .arg(lineKey(line.loopback)));
    }
    return m;
}

} // namespace

// These are the words readLine() accepts for the direction, so they are not translated.
QString directionName(Direction direction)
{
    return direction == Direction::Output ? QStringLiteral("output") : QStringLiteral("input");
}

// The pointer leads into lines and is good only until that vector is changed or destroyed.
const Line* Module::find(int line) const
{
    for (const Line& l : lines) {
        if (l.line == line)
            return &l;
    }
    return nullptr;
}

QString Module::title() const
{
    return name.isEmpty() ? QCoreApplication::translate("SiteFile", "module %1").arg(IntToStr2(address))
                          : QStringLiteral("%1 (%2)").arg(name, IntToStr2(address));
}

// Modules on different ports may share an address, as fromJson() refuses only the same address on
// the same port. Without a port the first match in file order is returned.
const Module* Site::module(int address, const QString& port) const
{
    for (const Module& m : modules) {
        if (m.address == address && (port.isEmpty() || m.port == port))
            return &m;
    }
    return nullptr;
}

// fromJson() refuses a tag given twice, so in a Site it returned the first match is the only one.
// The comparison minds case: "p-101" does not find "P-101". Either both pointers are set or both
// are null.
std::pair<const Module*, const Line*> Site::findTag(const QString& tag) const
{
    for (const Module& m : modules) {
        for (const Line& l : m.lines) {
            if (l.tag == tag)
                return {&m, &l};
        }
    }
    return {nullptr, nullptr};
}

// The checks go from the outside in: syntax, repeated keys, format and version, then the content.
// The error text holds no file name, which readSiteFile() puts in front.
std::optional<Site> fromJson(const QByteArray& json, QString* error)
{
    const auto refuse = [error](const QString& text) {
        if (error)
            *error = text;
        return std::nullopt;
    };
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    // Qt looks a translation up by context and source text together, so a message under
    // "JsonReader" loses its translation if it is moved to "SiteFile" here alone.
    if (parseError.error != QJsonParseError::NoError)
        return refuse(QCoreApplication::translate("JsonReader", "not JSON (%1 at byte %2)")
                          .arg(parseError.errorString())
                          .arg(parseError.offset));
    if (!document.isObject())
        return refuse(QCoreApplication::translate("JsonReader", "not a JSON object"));
    // This works on the raw bytes because a QJsonObject holds one value for a key: after parsing,
    // a repeated key can no longer be seen.
    if (const std::optional<QString> twice = json::duplicateKey(json))
        return refuse(QCoreApplication::translate("JsonReader", "%1: the key appears twice").arg(*twice));

    const QJsonObject root = document.object();
    Reader r;
    const std::optional<QString> format = r.string(r.member(root, kKeyFormat, kKeyFormat), kKeyFormat);
    if (format && *format != kFormat)
        r.fail(kKeyFormat,
               QCoreApplication::translate("JsonReader", "%1 is not \"%2\"").arg(shown(*format), kFormat));
    const std::optional<qint64> version = r.wholeNumber(r.member(root, kKeyVersion, kKeyVersion), kKeyVersion);
    // With kVersion at 1 only version 1 passes: 2 is reported as newer, 0 and negative numbers as
    // not a version.
    if (version && *version > kVersion)
        r.fail(kKeyVersion,
               QCoreApplication::translate("JsonReader", "%1 is newer than this program reads (%2)")
                   .arg(*version)
                   .arg(kVersion));
    else if (version && *version < 1)
        r.fail(kKeyVersion, QCoreApplication::translate("JsonReader", "%1 is not a version").arg(*version));
    r.onlyKeys(root, QString(), {kKeyFormat, kKeyVersion, kKeySite, kKeyModules});

    Site site;
    if (const auto text = name(r, r.member(root, kKeySite, kKeySite), kKeySite, kMaxTextLength, false))
        site.name = *text;
    const QJsonValue modules = r.member(root, kKeyModules, kKeyModules);
    if (!r.failed() && !modules.isArray())
        r.fail(kKeyModules,
               QCoreApplication::translate("JsonReader", "%1 is not an array").arg(shown(modules)));
    else if (!r.failed() && modules.toArray().isEmpty())
        r.fail(kKeyModules, QCoreApplication::translate("SiteFile", "is empty"));
    // toArray() gives an empty array for any other type, so after a failure above the loop has
    // nothing to do.
    const QJsonArray list = modules.toArray();
    std::map<QString, QString> tags; // tag -> where it was first given
    for (qsizetype i = 0; i < list.size() && !r.failed(); ++i) {
        const QString path = QStringLiteral("%1[%2]").arg(kKeyModules).arg(i);
        Module m = readModule(r, list.at(i), path);
        // Each pass of the outer loop adds exactly one module, so k is also the index in the file
        // that the message shows.
        for (size_t k = 0; k < site.modules.size() && !r.failed(); ++k) {
            const Module& other = site.modules[k];
            if (other.address == m.address && other.port == m.port)
                r.fail(path, QCoreApplication::translate("SiteFile", "module %1 on %2 is already modules[%3]")
                                 .arg(IntToStr2(m.address), outsideText(m.port))
                                 .arg(k));
        }
        for (const Line& line : m.lines) {
            const QString where = QStringLiteral("%1.lines.%2").arg(path, lineKey(line.line));
            // The map spans all modules, which makes tags unique in the whole site. emplace()
            // leaves an existing entry alone, so it->second names the place where the tag was
            // first given.
            const auto [it, added] = tags.emplace(line.tag, where);
            // Lines of a module that failed may have been left without a tag; asking r.failed()
            // keeps two such empty tags from being reported as a repeat.
            if (!added && !r.failed())
                r.fail(where + QStringLiteral(".tag"),
                       QCoreApplication::translate("SiteFile", "%1 is already the tag of %2")
                           .arg(shown(line.tag), it->second));
        }
        site.modules.push_back(std::move(m));
    }
    // Up to here a failure has only been recorded, and the site may be half filled. This is where
    // it becomes nullopt and the error text.
    if (r.failed())
        return refuse(r.error());
    // Taken over the bytes as they were read, so a change of spacing alone gives another value
    // even though the names stay the same.
    site.sha256 = QCryptographicHash::hash(json, QCryptographicHash::Sha256).toHex();
    return site;
}

// Both steps write to the local problem, and the path is put in front in one place. On success
// error is left untouched, and it may be null.
std::optional<Site> readSiteFile(const QString& path, QString* error)
{
    QString problem;
    const std::optional<QByteArray> data =
        readSmallFile(path, kMaxFileBytes, QCoreApplication::translate("SiteFile", "a site file"), &problem);
    std::optional<Site> site;
    // The size limit belongs to the file read above; fromJson() sets none of its own for other
    // callers.
    if (data)
        site = fromJson(*data, &problem);
    if (!site && error)
        *error = outsideText(path, 4096) + QStringLiteral(": ") + problem;
    return site;
}

QString wordsWithTag(const Site& site, const QString& frame, const QString& words)
{
    // "*05:4,01=00" or its reply "*05:E4,01=00": address, level operation, line.
    static const QRegularExpression kLevelFrame(QStringLiteral("^\\*(\\d\\d):E?([234]),(\\d\\d)="));
    const QRegularExpressionMatch m = kLevelFrame.match(frame);
    if (!m.hasMatch())
        return words;
    const Module* module = site.module(m.captured(1).toInt());
    const Line* line = module ? module->find(m.captured(3).toInt()) : nullptr;
    // A module or line the site file does not name is no error: the words come back unchanged, as
    // they do for a frame that does not match.
    return line ? QStringLiteral("%1 (%2)").arg(words, line->tag) : words;
}

// The number shown comes from line, not from named->line; the two are not compared, so the caller
// has to pass a matching pair or null.
QString pointName(int line, const Line* named)
{
    return named ? QStringLiteral("%1 %2").arg(lineKey(line), named->tag) : lineKey(line);
}

} // namespace telvora::site
