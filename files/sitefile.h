#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// The site file: the names a plant gives to the lines of its modules. Read as strictly as a
// module's configuration file; no widgets, so the bridge and the command line read it too.
namespace telvora::site {

inline const QString kFormat = QStringLiteral("telvora-site");
constexpr int kVersion = 1;

enum class Direction { Input, Output };

/// "input", "output".
QString directionName(Direction direction);

/// One named line.
struct Line {
    int line = 0;    ///< 1..40
    QString tag;     ///< "P-101 RUN": unique in the site
    QString text;    ///< "Pump 101 run command"; may be empty
    Direction direction = Direction::Input;
    int loopback = 0; ///< an output: the input line that follows it in the field; 0 for none
    int active = 0;   ///< an output: the level that drives its field device
    std::optional<int> normal; ///< an input: its level at rest, when the site file says
};

/// One module of the site.
struct Module {
    QString port;     ///< a name of `telvora ports`
    int address = 1;  ///< 1..32
    qint32 rate = 9600;
    QString name;     ///< "Cabinet A"; may be empty
    QString location; ///< may be empty
    std::vector<Line> lines; ///< in line order

    /// The named line `line`, or null.
    const Line* find(int line) const;
    /// "Cabinet A (05)", or "module 05" without a name.
    QString title() const;
};

struct Site {
    QString name;
    std::vector<Module> modules;
    QByteArray sha256; ///< of the file's bytes, as 64 lower-case hexadecimal digits

    /// The module at `address` (and on `port`, when given), or null.
    const Module* module(int address, const QString& port = {}) const;
    /// Where the line tagged `tag` is (exact match), or {null, null}.
    std::pair<const Module*, const Line*> findTag(const QString& tag) const;
};

/// The site in `json`; nullopt with `error` naming the offending key otherwise.
std::optional<Site> fromJson(const QByteArray& json, QString* error);
/// Reads a site file (a regular file only). Errors start with the file name.
std::optional<Site> readSiteFile(const QString& path, QString* error);

/// `words` of a run-mode frame (command or reply) with the tag of the line it names added:
/// "switch output line 1 to 0 (P-101 RUN)". Other frames keep their words.
QString wordsWithTag(const Site& site, const QString& frame, const QString& words);

/// "01 P-101 RUN": the line's number and, when named, its tag.
QString pointName(int line, const Line* named);

} // namespace telvora::site
