#pragma once

#include "files/sitefile.h"
#include "protocol/modulefacts.h"

#include <QJsonObject>
#include <QString>

#include <array>
#include <optional>
#include <vector>

// What a checkout of one module saw: the progress file while it runs, the evidence once it
// ends. One JSON shape for both, so a resumed checkout goes on with exactly what was saved.
namespace telvora::checkout {

inline const QString kFormat = QStringLiteral("telvora-checkout");
constexpr int kVersion = 1;

enum class Verdict { Pass, Fail, Skip };
/// "pass", "fail", "skip".
QString verdictName(Verdict verdict);
std::optional<Verdict> verdictOf(const QString& name);

/// When something was seen: the monotonic clock of the traffic recorder and the wall clock.
struct Moment {
    qint64 tUs = 0;
    QString wall; ///< ISO 8601, UTC, milliseconds

    static Moment now();
};

/// One step of a point: what the program did or was told, and what it saw.
struct Observation {
    QString action;
    QString observed;
    Moment at;
    std::vector<quint64> frames; ///< serial numbers in the traffic recorder
};

/// A level change of the input under test.
struct Edge {
    int level = 0; ///< the level it changed to
    Moment at;
    quint64 frame = 0; ///< the reply that showed it
};

/// The outcome of one point.
struct PointRecord {
    int line = 0;
    QString tag;
    QString text;
    site::Direction direction = site::Direction::Input;
    int active = -1; ///< an output: the level that drives its device; -1 when not known
    QString action;
    QString expected;
    QString observed;
    Verdict result = Verdict::Skip;
    QString operatorName;
    QString note;
    Moment at; ///< when it was concluded
    std::vector<Observation> observations;
    std::vector<Edge> edges;
};

/// A change on another line than the one under test.
struct WiringFault {
    int during = 0; ///< the line under test
    int moved = 0;  ///< the line that changed with it
    QString text;   ///< "01 P-101 RUN also changed 22 P-102 FB (1 -> 0): crossed or shorted"
    Moment at;
    quint64 frame = 0;
};

struct Summary {
    int passed = 0;
    int failed = 0;
    int skipped = 0;
    int wiringFaults = 0;
};

/// running: under way or killed; paused: stopped by the operator, to be resumed; aborted and
/// finished: over, the evidence written.
enum class State { Running, Paused, Aborted, Finished };
QString stateName(State state);

struct Record {
    State state = State::Running;
    QString siteName;
    QString siteSha256;
    QString port;
    int address = 1;
    qint32 rate = 9600;
    QString moduleName;
    QString location;
    QString operatorName; ///< who started it; each point names its own
    Moment started;
    Moment ended;
    QString biosName;
    QString biosVersion;
    QString status;
    std::array<quint8, module::kPortCount> directions{};
    /// The output latches when the checkout first read the module; they are put back at the end.
    std::array<quint8, module::kPortCount> outputsFound{};
    QStringList differences;
    std::vector<PointRecord> points;
    std::vector<WiringFault> faults;

    /// A record of `module` of `site` with nothing checked yet: who and where.
    static Record of(const site::Site& site, const site::Module& module);

    const PointRecord* point(int line) const;
    Summary summary() const;
    QJsonObject toJson() const;
    /// A record this program wrote; nullopt with the key at fault otherwise.
    static std::optional<Record> fromJson(const QJsonObject& object, QString* error);
};

/// Reads a progress or evidence file. Errors start with the file name.
std::optional<Record> readRecordFile(const QString& path, QString* error);
/// Writes the whole file or nothing.
bool writeRecordFile(const QString& path, const Record& record, QString* error);

/// Where one module's checkout keeps its files in `folder`.
struct Files {
    QString progress; ///< checkout-05.progress.json
    QString evidence; ///< checkout-05-N.evidence.json, the first N free for both
    QString report;   ///< checkout-05-N.pdf
};
Files filesFor(const QString& folder, int address);

} // namespace telvora::checkout
