#pragma once

#include "checkout/record.h"
#include "engine/engine.h"
#include "engine/modulestate.h"
#include "files/sitefile.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <map>

namespace telvora::checkout {

/// What the operator says about a point: an output without a loopback (pass, fail, skip) or
/// an input that is being waited for (skip, fail).
struct Answer {
    Verdict verdict = Verdict::Skip;
    QString note;
};

class Checkout;

/// The person at the field devices. The checkout tells it what to do; it answers through the
/// checkout (proceed(), answer(), pause(), abort()), at once or later: the checkout never
/// waits in a loop of its own.
class Operator {
public:
    virtual ~Operator() = default;
    /// The module was read and compared with the site file (record().differences): proceed()
    /// switches the first point, abort() ends without switching anything.
    virtual void moduleChecked(const Record& record) = 0;
    /// `line` is at its active level and has no loopback: what did its field device do?
    virtual void confirmOutput(const site::Line& line) = 0;
    /// Actuate the field device of input `line`; the checkout watches for both edges.
    virtual void actuateInput(const site::Line& line) = 0;
    /// A point was concluded; the progress is saved.
    virtual void recorded(const PointRecord& point) = 0;
    /// Something else moved while a point was under test.
    virtual void wiringFault(const WiringFault& fault) { Q_UNUSED(fault); }
    /// The checkout is over: finished, aborted or paused (record().state), or stopped by
    /// `error` (the port, a silent module, a file that cannot be written).
    virtual void ended(const Record& record, const QString& error) = 0;
};

/// Why a checkout stopped before its end, for the caller's exit status.
enum class Failure { None, NoAnswer, PortFailed, BadReply, FileFailed };

struct Options {
    int replyMs = 2500;          ///< the first byte of a reply within this time
    int pollMs = 250;            ///< the inputs are read this often while a point is under test
    int loopbackPolls = 2;       ///< a loopback input follows its output within this many polls
    int inputWaitMs = 300000;    ///< an input that does not change within this time fails
    QString progressPath;        ///< saved after every point; empty saves nothing
    QString operatorName;
};

/// The loop check of one module against its site file, on an open engine: the module first
/// (BIOS, status, directions against the site file), then each output, then each input, one
/// at a time. The progress is saved whole after every point, so a checkout killed in the
/// middle resumes at the point it was on; outputs are put back as they were found when it
/// ends, pauses or is aborted.
class Checkout final : public QObject {
    Q_OBJECT
public:
    /// `engine` is open at the module's rate; `recorder` (may be null) is the engine's, for the
    /// frames' serial numbers. All must outlive the checkout.
    Checkout(engine::Engine& engine, traffic::Recorder* recorder, const site::Site& site,
             const site::Module& module, Operator& op, Options options, QObject* parent = nullptr);
    ~Checkout() override;

    /// Starts; with `resume`, a saved record of this module and site, goes on where it stopped.
    void start(std::optional<Record> resume = std::nullopt);
    void proceed();
    void answer(const Answer& answer);
    /// Stops at the next safe point, puts the outputs back and saves: resumed by start().
    void pause();
    /// The same, but the checkout is over with what it recorded.
    void abort();
    void setOperatorName(const QString& name) { m_options.operatorName = name; }

    const Record& record() const { return m_record; }
    Failure failure() const { return m_failure; }
    const site::Module& module() const { return m_module; }
    /// Points of the site file to check, in order; how many are recorded.
    int pointCount() const { return int(m_order.size()); }
    int pointsDone() const { return int(m_record.points.size()); }
    /// Whether `resume` belongs to this site file and module; the reason when not.
    static bool resumable(const Record& resume, const site::Site& site, const site::Module& module, QString* why);

private:
    enum class Wait { None, Proceed, Confirm, Input };
    using Then = std::function<void(const engine::Result&)>;

    void send(const engine::Request& request, Then then);
    void readInputs(const std::function<void()>& then);
    void writeLine(int line, int level, const std::function<void()>& then);
    std::vector<quint64> framesOf(const engine::Result& r) const;
    bool stopping();
    /// Stops on a failure: the outputs put back unless the port is gone, the record saved.
    void stopWith(const QString& error, bool restore, Failure failure);

    void moduleRead();
    void nextPoint();
    void startOutput(const site::Line& line);
    void outputActive();
    void loopbackPoll();
    void confirmPoll();
    void outputBack();
    void backPoll();
    void startInput(const site::Line& line);
    void inputPoll();
    /// Records a change of an input other than `except` since the baseline, once per line.
    void watchOthers(int except, quint64 frame);
    void conclude(Verdict verdict, const QString& observed, const QString& note = {});
    void observe(const QString& action, const QString& observed, std::vector<quint64> frames = {});
    bool save(QString* error);
    void finish(State state, const QString& error = {});
    void restoreOutputs(const std::function<void()>& then);
    QString name(int line) const;
    int normalOf(int line) const;

    engine::Engine& m_engine;
    traffic::Recorder* m_recorder;
    const site::Site& m_site;
    const site::Module& m_module;
    Operator& m_operator;
    Options m_options;
    Record m_record;
    engine::ModuleState m_state;
    engine::Sequence m_sequence;
    std::vector<const site::Line*> m_order;
    size_t m_next = 0;

    // The point under test.
    const site::Line* m_line = nullptr;
    PointRecord m_point;
    std::array<quint8, module::kPortCount> m_baseline{};
    std::map<int, bool> m_movedOthers; // line -> back at its baseline
    int m_polls = 0;
    int m_followedIn = 0;
    int m_returnedIn = 0;
    int m_pointFaults = 0;
    std::vector<quint64> m_lastFrames; // of the last input read
    int m_loopNormal = 1;
    int m_lastLevel = 0;
    qint64 m_deadlineUs = 0;
    std::optional<Answer> m_answer;

    Wait m_wait = Wait::None;
    bool m_busy = false; // a request is on the line
    std::optional<State> m_stop;
    bool m_stopStarted = false;
    bool m_restoring = false;
    bool m_haveFound = false; // the outputs as found are known
    bool m_ended = false;
    Failure m_failure = Failure::None;
    QTimer m_timer;
    std::function<void()> m_onTimer;
    quint64 m_request = 0;
};

} // namespace telvora::checkout
