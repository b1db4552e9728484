/*
 * Takes one module through its checkout over the bus, one request at a time. start() opens and
 * reads the module, proceed() begins the points, and nextPoint() picks a line that has no point in
 * m_record yet. The steps are chained by callbacks: m_onTimer holds the step that m_timer runs
 * next, that step sends a request, and the reply's callback chooses what follows, until conclude()
 * records the point and schedules nextPoint(). pause() and abort() only set m_stop; the callbacks
 * notice it through stopping(), which puts the outputs back as found before finish() reports the
 * end.
 */
#include "checkout/checkout.h"

#include "checkout/phrases.h"

#include "protocol/frame.h"
#include "traffic/traffic.h"

#include <QCoreApplication>
#include <QDateTime>

namespace telvora::checkout {

using engine::Outcome;
using engine::Request;
using engine::Result;

namespace {

// Gives 0 or 1: the shift binds tighter than the mask, so a byte of 0x05 with bit 2 asked for
// becomes 1, and then 1 & 1.
int bitOf(const std::array<quint8, module::kPortCount>& bytes, int line)
{
    return bytes[size_t(module::portOfLine(line))] >> module::bitOfLine(line) & 1;
}

} // namespace

Checkout::Checkout(engine::Engine& engine, traffic::Recorder* recorder, const site::Site& site,
                   const site::Module& module, Operator& op, Options options, QObject* parent)
    : QObject(parent), m_engine(engine), m_recorder(recorder), m_site(site), m_module(module), m_operator(op),
      m_options(std::move(options)), m_sequence(engine)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_onTimer)
            m_onTimer();
    });
    // Outputs go first because startInput() lets an input pass on the strength of its output's
    // loopback check, which must be recorded by then. The pointers go into m_module.lines, so that
    // list must stay unchanged while they are used.
    for (const site::Direction d : {site::Direction::Output, site::Direction::Input}) {
        for (const site::Line& line : m_module.lines) {
            if (line.direction == d)
                m_order.push_back(&line);
        }
    }
}

// Cancels what is in flight but writes nothing: outputs stay at their last level. To have them put
// back, end with pause() or abort() and wait for ended().
Checkout::~Checkout()
{
    m_sequence.cancel();
    if (m_busy)
        m_engine.cancel(m_request);
}

// The first reason found is the one given, and `why` may be null. A record still marked Running is
// accepted as well as a paused one, since that is the state saved after each point while the
// checkout goes on.
bool Checkout::resumable(const Record& resume, const site::Site& site, const site::Module& module, QString* why)
{
    QString reason;
    if (resume.siteSha256 != QString::fromLatin1(site.sha256))
        reason = QCoreApplication::translate("Checkout", "the site file changed since the checkout started");
    else if (resume.address != module.address || resume.port != module.port)
        reason = QCoreApplication::translate("Checkout", "it is the checkout of module %1 on %2")
                     .arg(IntToStr2(resume.address), resume.port);
    else if (resume.state == State::Finished || resume.state == State::Aborted)
        reason = resume.state == State::Finished ? QCoreApplication::translate("Checkout", "it is finished")
                                                 : QCoreApplication::translate("Checkout", "it is aborted");
    if (why)
        *why = reason;
    return reason.isEmpty();
}

void Checkout::start(std::optional<Record> resume)
{
    if (resume) {
        m_record = std::move(*resume);
    } else {
        m_record = Record::of(m_site, m_module);
        m_record.operatorName = m_options.operatorName;
        m_record.started = Moment::now();
    }
    m_record.state = State::Running;
    // A moved-from optional still holds a value, so this is right even though the record was moved
    // out above.
    const bool fresh = !resume;
    engine::addOpenSequence(m_sequence, m_module.address, m_options.replyMs, m_state);
    engine::addInputRead(m_sequence, m_module.address, m_options.replyMs, m_state);
    QPointer<Checkout> self(this);
    // The callback can come after this object is gone, hence the guarded pointer. A null
    // `stoppedBy` means the whole sequence ran; a result with the outcome Answered means a reply
    // came but the sequence did not accept it, and problem() says why.
    m_sequence.start([self, fresh](const Result* stoppedBy) {
        if (!self)
            return;
        if (stoppedBy) {
            const QString error =
                stoppedBy->outcome == Outcome::Answered ? self->m_sequence.problem()
                : stoppedBy->outcome == Outcome::TimedOut
                    ? QCoreApplication::translate("Checkout", "%1: module %2 did not answer")
                          .arg(module::kTimeOut, IntToStr2(self->m_module.address))
                    : stoppedBy->error;
            self->m_failure = stoppedBy->outcome == Outcome::Answered   ? Failure::BadReply
                              : stoppedBy->outcome == Outcome::TimedOut ? Failure::NoAnswer
                              : stoppedBy->outcome == Outcome::PortFailed ? Failure::PortFailed
                                                                          : Failure::None;
            self->finish(State::Paused,
                         error.isEmpty() ? QCoreApplication::translate("Checkout", "Stopped.") : error);
            return;
        }
        // A resumed record keeps the levels of its first start. The outputs read now may be what
        // an interrupted run left behind, and taking them would make those the levels to restore.
        if (fresh)
            self->m_record.outputsFound = self->m_state.outputs;
        // Set before moduleRead(), because finish() saves the record only with this flag and
        // moduleRead() may already end the checkout.
        self->m_haveFound = true;
        self->moduleRead();
    });
}

// Copies what the opening sequence read into the record and compares it with the site file.
// Differences do not stop the checkout: they are shown to the operator, who decides whether to
// proceed, and a line with the wrong direction later fails its own point.
void Checkout::moduleRead()
{
    m_record.biosName = m_state.biosName;
    m_record.biosVersion = m_state.biosVersion;
    m_record.status = m_state.status;
    m_record.directions = m_state.directions;
    // A resumed record brings the differences of its earlier start, which would otherwise be
    // listed twice.
    m_record.differences.clear();
    if (m_state.status != module::kStatusReady)
        m_record.differences << phrase(Phrase::StatusDiffers, {m_state.status});
    for (const site::Line& line : m_module.lines) {
        const bool output = m_state.isOutput(line.line);
        if (output != (line.direction == site::Direction::Output))
            m_record.differences << phrase(Phrase::DirectionDiffers,
                                           {name(line.line), site::directionName(line.direction),
                                            output ? QStringLiteral("output") : QStringLiteral("input")});
    }
    // A pause() or abort() made while the sequence was running is acted on here, since neither
    // schedules anything in that case.
    if (stopping())
        return;
    QString error;
    if (!save(&error)) {
        // No restoring: this run has not switched an output yet.
        stopWith(error, false, Failure::FileFailed);
        return;
    }
    // Set before the operator is told, so that proceed() called from within moduleChecked() is
    // accepted.
    m_wait = Wait::Proceed;
    m_operator.moduleChecked(m_record);
}

void Checkout::proceed()
{
    if (m_wait != Wait::Proceed || m_ended)
        return;
    m_wait = Wait::None;
    // The zero timer lets the operator's call return before the first point starts. A second
    // proceed() is ignored, as m_wait has been cleared.
    m_onTimer = [this] { nextPoint(); };
    m_timer.start(0);
}

void Checkout::answer(const Answer& answer)
{
    // An answer counts only while a question is open. The first one closes it, so later ones are
    // dropped, as are those that come after the time for an input has run out.
    if ((m_wait != Wait::Confirm && m_wait != Wait::Input) || m_ended)
        return;
    m_answer = answer;
    m_wait = Wait::None;
    // With a read in flight the timer is left alone: the read's callback sees m_answer and starts
    // the timer with 0 itself.
    if (!m_busy)
        m_timer.start(0); // the poll function takes the answer first
}

// Asks for a stop that can be resumed. While a request or the opening sequence is running, its
// callback reaches stopping(); when idle, a queued call does, so ended() is not called from inside
// pause(). A stop already asked for is kept, so a pause cannot soften an abort.
void Checkout::pause()
{
    if (m_ended || m_stop)
        return;
    m_stop = State::Paused;
    if (!m_busy && !m_sequence.running())
        QTimer::singleShot(0, this, [this] { stopping(); });
}

void Checkout::abort()
{
    if (m_ended)
        return;
    if (m_stop) {
        m_stop = State::Aborted; // a pause on its way becomes the end
        return;
    }
    m_stop = State::Aborted;
    if (!m_busy && !m_sequence.running())
        QTimer::singleShot(0, this, [this] { stopping(); });
}

// True tells the caller to drop its work and return. The first call after a stop was asked for
// begins the restoring; later ones only answer true, so the restoring is not started twice.
// Callbacks of requests made for a point must ask this before they use m_line, which is null from
// here on.
bool Checkout::stopping()
{
    if (!m_stop)
        return false;
    if (m_stopStarted)
        return true;
    m_stopStarted = true;
    m_timer.stop();
    m_onTimer = nullptr;
    m_wait = Wait::None;
    m_line = nullptr; // the point under test is done again when resumed
    // m_stop is read when the restoring is done, not now, so an abort() made meanwhile decides the
    // final state.
    restoreOutputs([this] { finish(*m_stop); });
    return true;
}

// Ends the checkout on an error as Paused, so that it can be resumed. m_stopStarted is set here
// because the restoring is started here too, and stopping() must not begin another. `restore` is
// false when writing is pointless or nothing was switched.
void Checkout::stopWith(const QString& error, bool restore, Failure failure)
{
    if (m_ended)
        return;
    m_failure = failure;
    m_stop = State::Paused;
    m_stopStarted = true;
    m_timer.stop();
    m_onTimer = nullptr;
    m_wait = Wait::None;
    m_line = nullptr;
    if (!restore) {
        finish(State::Paused, error);
        return;
    }
    restoreOutputs([this, error] { finish(State::Paused, error); });
}

// ---- requests ----------------------------------------------------------------------

void Checkout::send(const Request& request, Then then)
{
    // Submits one request and calls `then` only for an answered one; failures end the checkout
    // here, so the callers handle just the reply's content. m_request holds a single request, so
    // the next may be sent only after this one's callback.
    Request r = request;
    r.patienceMs = m_options.replyMs;
    m_busy = true;
    QPointer<Checkout> self(this);
    m_request = m_engine.submit(r, [self, then = std::move(then)](const Result& result) {
        if (!self)
            return;
        // Cleared before anything else, because both `then` and the restoring after a failure may
        // send the next request from within this callback.
        self->m_busy = false;
        if (result.outcome == Outcome::Cancelled)
            return;
        if (!result.answered()) {
            const QString error =
                result.outcome == Outcome::TimedOut
                    ? QCoreApplication::translate("Checkout", "%1: module %2 did not answer")
                          .arg(module::kTimeOut, IntToStr2(self->m_module.address))
                    : result.error;
            // A failure while restoring ends the checkout at once: stopWith() would start the
            // restoring again, and with a silent module that would never end. The failure that
            // caused the stop is kept if there was one.
            if (self->m_restoring) {
                if (self->m_failure == Failure::None)
                    self->m_failure = result.outcome == Outcome::PortFailed ? Failure::PortFailed : Failure::NoAnswer;
                self->finish(State::Paused, QCoreApplication::translate(
                                                "Checkout", "%1 The outputs may not be as they were found.")
                                                .arg(error));
                return;
            }
            // After a time-out the outputs are still written back, as the module may answer the
            // next request. With the port lost no write can reach it.
            const bool portLost = result.outcome == Outcome::PortFailed;
            self->stopWith(error, !portLost, portLost ? Failure::PortFailed : Failure::NoAnswer);
            return;
        }
        then(result);
    });
}

// Finds the serials of the request and its reply in the recorder, newest entry first and at most
// 32 entries back. The reply is matched first, then the nearest earlier sent frame that begins
// with the request. The request goes first in the result, so back() is the reply's frame whenever
// the list is not empty; without a recorder or a match it is empty.
std::vector<quint64> Checkout::framesOf(const Result& r) const
{
    std::vector<quint64> frames;
    if (!m_recorder)
        return frames;
    quint64 tx = 0;
    quint64 rx = 0;
    for (qsizetype i = m_recorder->size() - 1; i >= 0 && i >= m_recorder->size() - 32; --i) {
        const traffic::Entry& e = m_recorder->at(i);
        if (e.kind != traffic::Kind::Frame)
            continue;
        if (!rx && !e.sent && e.text == r.reply)
            rx = e.serial;
        else if (rx && e.sent && e.text.startsWith(r.sent)) {
            tx = e.serial;
            break;
        }
    }
    if (tx)
        frames.push_back(tx);
    if (rx)
        frames.push_back(rx);
    return frames;
}

// Reads all lines in one request into m_state.inputs, and the frames into m_lastFrames, before
// `then` runs. On a stop or an unusable reply `then` is not called, so no step may rely on it for
// cleaning up.
void Checkout::readInputs(const std::function<void()>& then)
{
    send(engine::monitorRequest(m_module.address, module::kOpReadInput, module::kAllLines),
         [this, then](const Result& r) {
             if (stopping())
                 return;
             if (!engine::ModuleState::takeLevels(r, m_state.inputs)) {
                 stopWith(
                     QCoreApplication::translate("Checkout", "The module's reply %1 is not the input levels.")
                         .arg(r.reply),
                     true, Failure::BadReply);
                 return;
             }
             m_lastFrames = framesOf(r);
             then();
         });
}

// Switches a line and goes on to `then` only if the module's own reply reports the level asked
// for. Otherwise the point fails here and the checkout continues with the next line.
void Checkout::writeLine(int line, int level, const std::function<void()>& then)
{
    send(engine::monitorRequest(m_module.address, module::kOpWriteOutput, line, level),
         [this, line, level, then](const Result& r) {
             // Taken before the stop is looked at, because restoreOutputs() compares
             // m_state.outputs with the levels found: skipping this would leave a line just
             // switched unrestored.
             const bool took = engine::ModuleState::takeLevels(r, m_state.outputs);
             if (stopping())
                 return;
             const int reported = bitOf(m_state.outputs, line);
             observe(phrase(Phrase::SwitchedTo, {name(line), QString::number(level)}),
                     took ? phrase(Phrase::ModuleReports, {QString::number(reported)})
                          : phrase(Phrase::ReplyNotLevel, {r.reply}),
                     framesOf(r));
             if (!took || reported != level) {
                 // The line may be anywhere now: put it back and fail the point.
                 send(engine::monitorRequest(m_module.address, module::kOpWriteOutput, line,
                                             bitOf(m_record.outputsFound, line)),
                      [this, line](const Result& back) {
                          engine::ModuleState::takeLevels(back, m_state.outputs);
                          if (stopping())
                              return;
                          conclude(Verdict::Fail, phrase(Phrase::DidNotSwitch, {name(line)}));
                      });
                 return;
             }
             then();
         });
}

// ---- points -------------------------------------------------------------------------

void Checkout::nextPoint()
{
    m_onTimer = nullptr;
    if (stopping())
        return;
    const site::Line* line = nullptr;
    // A line counts as done once it has a point, whatever the verdict. conclude() is the only
    // place that adds one, so a resumed checkout skips finished lines and repeats the one that was
    // interrupted.
    for (const site::Line* l : m_order) {
        if (!m_record.point(l->line)) {
            line = l;
            break;
        }
    }
    // A normal end takes the same way out as a pause, so the outputs are put back before the
    // record is marked finished.
    if (!line) {
        m_stop = State::Finished;
        stopping();
        return;
    }
    m_line = line;
    m_point = PointRecord{};
    m_point.line = line->line;
    m_point.tag = line->tag;
    m_point.text = line->text;
    m_point.direction = line->direction;
    if (line->direction == site::Direction::Output)
        m_point.active = line->active;
    m_point.operatorName = m_options.operatorName;
    m_movedOthers.clear();
    m_pointFaults = 0;
    m_answer.reset();
    m_polls = 0;
    m_followedIn = 0;
    m_returnedIn = 0;
    const bool output = line->direction == site::Direction::Output;
    // Without the direction the site file gives, the test has no meaning: the point fails before
    // anything is switched or the operator is asked.
    if (output != m_state.isOutput(line->line)) {
        m_point.action = phrase(Phrase::None);
        m_point.expected = phrase(output ? Phrase::AnOutputLine : Phrase::AnInputLine);
        conclude(Verdict::Fail, phrase(output ? Phrase::ModuleHasInput : Phrase::ModuleHasOutput));
        return;
    }
    if (output)
        startOutput(*line);
    else
        startInput(*line);
}

void Checkout::startOutput(const site::Line& line)
{
    const int active = line.active;
    if (line.loopback) {
        m_point.action = phrase(Phrase::SwitchedAndBack, {QString::number(active)});
        // A line the module drives itself cannot show what comes back through the loopback.
        if (m_state.isOutput(line.loopback)) {
            m_point.expected = phrase(Phrase::Follows, {name(line.loopback)});
            conclude(Verdict::Fail, phrase(Phrase::LoopbackIsOutput, {name(line.loopback)}));
            return;
        }
    } else {
        m_point.action = phrase(Phrase::SwitchedWatched, {QString::number(active)});
        m_point.expected = phrase(Phrase::DeviceActs);
    }
    // The inputs are read before switching, so that m_baseline shows the rest state against which
    // watchOthers() finds moved lines.
    readInputs([this, active] {
        m_baseline = m_state.inputs;
        if (m_line->loopback) {
            // Needs m_baseline, which stands in for the normal level when the site file names
            // none. In that case the comparison below cannot fail.
            m_loopNormal = normalOf(m_line->loopback);
            m_point.expected = phrase(Phrase::GoesAndBack,
                                      {name(m_line->loopback), QString::number(m_loopNormal),
                                       QString::number(1 - m_loopNormal), polls(m_options.loopbackPolls)});
            const int atRest = bitOf(m_baseline, m_line->loopback);
            observe(phrase(Phrase::ReadInputs),
                    phrase(Phrase::PointAt, {name(m_line->loopback), QString::number(atRest)}), m_lastFrames);
            if (atRest != m_loopNormal) {
                conclude(Verdict::Fail,
                         phrase(Phrase::NotNormalBefore, {name(m_line->loopback), QString::number(atRest),
                                                          QString::number(m_loopNormal)}));
                return;
            }
        } else {
            observe(phrase(Phrase::ReadInputs), phrase(Phrase::LevelsBefore), m_lastFrames);
        }
        // With active 0 and a loopback normally at 1, this writes 0 and the input should go to 0;
        // later 1 - 0 = 1 is written and it should return to 1.
        writeLine(m_line->line, active, [this] { outputActive(); });
    });
}

// Both ways wait one poll period before the first read. A loopback is judged by its reads, an
// output without one by the operator, while the inputs are still watched for wiring faults.
void Checkout::outputActive()
{
    m_polls = 0;
    if (m_line->loopback) {
        m_onTimer = [this] { loopbackPoll(); };
        m_timer.start(m_options.pollMs);
        return;
    }
    // Set before the question is put, so that an answer given from within confirmOutput() is not
    // lost.
    m_wait = Wait::Confirm;
    m_onTimer = [this] { confirmPoll(); };
    m_timer.start(m_options.pollMs);
    m_operator.confirmOutput(*m_line);
}

// Reads until the loopback input leaves its normal level or loopbackPolls reads are used up. With
// a limit of 3, a change on the second read sets m_followedIn to 2; no change by the third leaves
// it 0. Either way the output is switched back, and backPoll() gives the verdict from these
// counts.
void Checkout::loopbackPoll()
{
    readInputs([this] {
        ++m_polls;
        const quint64 frame = m_lastFrames.empty() ? 0 : m_lastFrames.back();
        watchOthers(m_line->loopback, frame);
        const int level = bitOf(m_state.inputs, m_line->loopback);
        if (level != m_loopNormal) {
            m_followedIn = m_polls;
            observe(phrase(Phrase::ReadInputs),
                    phrase(Phrase::AtAfter, {name(m_line->loopback), QString::number(level), polls(m_polls)}),
                    m_lastFrames);
        } else if (m_polls < m_options.loopbackPolls) {
            m_timer.start(m_options.pollMs);
            return;
        } else {
            observe(phrase(Phrase::ReadInputs),
                    phrase(Phrase::StillAtAfter,
                           {name(m_line->loopback), QString::number(level), polls(m_polls)}),
                    m_lastFrames);
        }
        writeLine(m_line->line, 1 - m_line->active, [this] { outputBack(); });
    });
}

// Goes round until the operator answers, with no time limit of its own; pause() and abort() still
// end it through the reads.
void Checkout::confirmPoll()
{
    // The inputs are read at least once while the output is active, however quick the answer.
    if (m_answer && m_polls > 0) {
        observe(phrase(Phrase::AskedOperator),
                m_answer->note.isEmpty()
                    ? phrase(Phrase::Verdict, {verdictName(m_answer->verdict)})
                    : phrase(Phrase::VerdictNote, {verdictName(m_answer->verdict), m_answer->note}));
        writeLine(m_line->line, 1 - m_line->active, [this] { outputBack(); });
        return;
    }
    readInputs([this] {
        ++m_polls;
        watchOthers(0, m_lastFrames.empty() ? 0 : m_lastFrames.back());
        // An answer that came during the read did not start the timer, so the next round is
        // started without delay to take it.
        m_timer.start(m_answer ? 0 : m_options.pollMs);
    });
}

void Checkout::outputBack()
{
    m_polls = 0;
    if (m_line->loopback) {
        m_onTimer = [this] { backPoll(); };
        m_timer.start(m_options.pollMs);
        return;
    }
    // The operator's verdict is recorded only now, after the output has been switched back, so a
    // line that does not switch back fails in writeLine() whatever the operator said.
    const Answer a = m_answer.value_or(Answer{});
    conclude(a.verdict, phrase(Phrase::OperatorSaid, {verdictName(a.verdict)}), a.note);
}

// The counterpart of loopbackPoll() after the output is switched back: m_polls counts from 1
// again, and m_returnedIn stays 0 if the input is not at its normal level within loopbackPolls
// reads.
void Checkout::backPoll()
{
    readInputs([this] {
        ++m_polls;
        watchOthers(m_line->loopback, m_lastFrames.empty() ? 0 : m_lastFrames.back());
        const int level = bitOf(m_state.inputs, m_line->loopback);
        const bool back = level == m_loopNormal;
        if (back)
            m_returnedIn = m_polls;
        else if (m_polls < m_options.loopbackPolls) {
            m_timer.start(m_options.pollMs);
            return;
        }
        observe(phrase(Phrase::ReadInputs),
                phrase(Phrase::AtAfterBack, {name(m_line->loopback), QString::number(level), polls(m_polls)}),
                m_lastFrames);
        const QString loop = name(m_line->loopback);
        // Tested first because an input that never moved is at its normal level on the first read
        // here: m_returnedIn would be 1 and look like a good return.
        if (!m_followedIn)
            conclude(Verdict::Fail, phrase(Phrase::DidNotFollow, {loop, polls(m_options.loopbackPolls)}));
        else if (!m_returnedIn)
            conclude(Verdict::Fail, phrase(Phrase::FollowedNotBack,
                                           {loop, polls(m_followedIn), polls(m_options.loopbackPolls)}));
        else
            conclude(Verdict::Pass,
                     phrase(Phrase::FollowedAndBack, {loop, polls(m_followedIn), polls(m_returnedIn)}));
    });
}

// Needs no operator if an output looped to this input has passed, since that check saw the input
// go and come back. After any other verdict the input is tested on its own, by the operator
// actuating it.
void Checkout::startInput(const site::Line& line)
{
    for (const site::Line& o : m_module.lines) {
        const PointRecord* done = o.loopback == line.line ? m_record.point(o.line) : nullptr;
        if (done && done->result == Verdict::Pass) {
            m_point.action = phrase(Phrase::CheckedWithLoopback, {name(o.line)});
            m_point.expected = phrase(Phrase::FollowsPoint, {name(o.line)});
            // The frames of that check are this input's evidence too.
            std::vector<quint64> frames;
            for (const Observation& seen : done->observations)
                frames.insert(frames.end(), seen.frames.begin(), seen.frames.end());
            observe(phrase(Phrase::LoopbackCheckOf, {name(o.line)}), done->observed, frames);
            conclude(Verdict::Pass, phrase(Phrase::FollowedLoopback, {name(o.line)}));
            return;
        }
    }
    m_point.action = phrase(Phrase::OperatorActuated);
    readInputs([this] {
        m_baseline = m_state.inputs;
        const int level = bitOf(m_baseline, m_line->line);
        const int normal = normalOf(m_line->line);
        m_point.expected =
            phrase(Phrase::EdgesExpected, {QString::number(normal), QString::number(1 - normal)});
        observe(phrase(Phrase::ReadInputs),
                phrase(Phrase::AtRest, {name(m_line->line), QString::number(level)}), m_lastFrames);
        // The input must start from its normal level, or the first change would be the way back
        // rather than the way out.
        if (level != normal) {
            conclude(Verdict::Fail,
                     phrase(Phrase::NotNormalAtRest, {QString::number(level), QString::number(normal)}));
            return;
        }
        m_lastLevel = level;
        // The deadline is in microseconds and covers both changes; the first one does not extend
        // it. Widening before the multiplication matters: as int, it would overflow above 2147483
        // ms, about 35 minutes.
        m_deadlineUs = traffic::monotonicUs() + qint64(m_options.inputWaitMs) * 1000;
        m_wait = Wait::Input;
        m_onTimer = [this] { inputPoll(); };
        m_timer.start(m_options.pollMs);
        m_operator.actuateInput(*m_line);
    });
}

void Checkout::inputPoll()
{
    // The answer comes before the deadline, so an operator who answered in time is recorded even
    // if the time has run out since.
    if (m_answer) {
        observe(phrase(Phrase::AskedOperator), phrase(Phrase::Verdict, {verdictName(m_answer->verdict)}));
        // Only a change seen passes an input; the operator's word does not.
        const Verdict v = m_answer->verdict == Verdict::Pass ? Verdict::Fail : m_answer->verdict;
        conclude(v,
                 phrase(m_point.edges.empty() ? Phrase::OperatorNoChange : Phrase::OperatorOneEdge,
                        {verdictName(m_answer->verdict)}),
                 m_answer->note);
        return;
    }
    if (traffic::monotonicUs() >= m_deadlineUs) {
        m_wait = Wait::None;
        conclude(Verdict::Fail,
                 phrase(m_point.edges.empty() ? Phrase::NoChangeWithin : Phrase::NoWayBackWithin,
                        {seconds(qint64(m_options.inputWaitMs) * 1000)}));
        return;
    }
    readInputs([this] {
        const quint64 frame = m_lastFrames.empty() ? 0 : m_lastFrames.back();
        const int level = bitOf(m_state.inputs, m_line->line);
        // Only changes between two reads are seen; a pulse that begins and ends between them
        // leaves no edge.
        if (level != m_lastLevel) {
            m_point.edges.push_back({level, Moment::now(), frame});
            m_lastLevel = level;
            observe(phrase(Phrase::ReadInputs),
                    phrase(Phrase::ChangedTo, {name(m_line->line), QString::number(level)}), m_lastFrames);
        }
        watchOthers(m_line->line, frame);
        const int normal = normalOf(m_line->line);
        // Levels start at normal and alternate, so the second edge is the way back. With normal 0,
        // reads of 0, 1, 1, 0 give the edges 1 and 0 and pass; `held` is the time between those
        // two, in microseconds.
        if (m_point.edges.size() >= 2 && level == normal) {
            m_wait = Wait::None;
            const qint64 held = m_point.edges.back().at.tUs - m_point.edges.front().at.tUs;
            const QString at = QDateTime::fromString(m_point.edges.front().at.wall, Qt::ISODateWithMs)
                                   .toString(QStringLiteral("HH:mm:ss.zzz 'UTC'"));
            conclude(Verdict::Pass,
                     phrase(Phrase::PulseSeen,
                            {QString::number(normal), QString::number(1 - normal), at, seconds(held)}));
            return;
        }
        // Starts false when no other line moved, since the loop over an empty map would otherwise
        // leave it true and fail the point on its first read.
        bool othersBack = !m_movedOthers.empty();
        for (const auto& [line, back] : m_movedOthers)
            othersBack = othersBack && back;
        // Another input went and came back while this one stayed still, so the point fails now
        // instead of at the deadline. Waiting for the others to return leaves them at rest for the
        // next point.
        if (m_point.edges.empty() && othersBack) {
            QStringList moved;
            for (const auto& [line, back] : m_movedOthers)
                moved << name(line);
            m_wait = Wait::None;
            conclude(Verdict::Fail, phrase(Phrase::ChangedInstead, {moved.join(QStringLiteral(", "))}));
            return;
        }
        // m_onTimer still holds inputPoll(), so this is the next round, at once if an answer is
        // waiting.
        m_timer.start(m_answer ? 0 : m_options.pollMs);
    });
}

// Compares the inputs with m_baseline and reports each line that moved without being expected to.
// Lines count from 1, so an `except` of 0 leaves none out. Lines the module drives are skipped.
void Checkout::watchOthers(int except, quint64 frame)
{
    for (int k = 1; k <= module::kLineCount; ++k) {
        if (k == except || m_state.isOutput(k))
            continue;
        const int was = bitOf(m_baseline, k);
        const int now = bitOf(m_state.inputs, k);
        const auto it = m_movedOthers.find(k);
        // A line is reported once per point, however often it moves. Later reads only note whether
        // it is back at its baseline level, which inputPoll() uses.
        if (it != m_movedOthers.end()) {
            it->second = now == was;
            continue;
        }
        if (now == was)
            continue;
        m_movedOthers.emplace(k, false);
        WiringFault fault;
        fault.during = m_line->line;
        fault.moved = k;
        fault.text = phrase(Phrase::WiringFault,
                            {name(m_line->line), name(k), QString::number(was), QString::number(now)});
        fault.at = Moment::now();
        fault.frame = frame;
        m_record.faults.push_back(fault);
        ++m_pointFaults;
        observe(phrase(Phrase::ReadInputs), fault.text, m_lastFrames);
        m_operator.wiringFault(fault);
    }
}

// Closes the point under test and schedules the next. m_line is null afterwards, so a caller must
// return without touching it.
void Checkout::conclude(Verdict verdict, const QString& observed, const QString& note)
{
    m_timer.stop();
    m_onTimer = nullptr;
    m_wait = Wait::None;
    m_point.observed = observed;
    if (m_pointFaults > 0) {
        QStringList moved;
        for (const auto& [line, back] : m_movedOthers)
            moved << name(line);
        m_point.observed =
            phrase(Phrase::WithWiringFault, {m_point.observed, moved.join(QStringLiteral(", "))});
        // A line that answered as expected but moved others with it is not wired right, so it
        // cannot pass. The other verdicts stay as they are.
        if (verdict == Verdict::Pass)
            verdict = Verdict::Fail;
    }
    m_point.result = verdict;
    m_point.note = note;
    m_point.at = Moment::now();
    m_record.points.push_back(m_point);
    m_line = nullptr;
    QString error;
    // Saved before the operator is told, so a point reported as recorded is already in the
    // progress file when there is one. If saving fails, the checkout stops rather than collect
    // points it cannot keep.
    if (!save(&error)) {
        stopWith(error, true, Failure::FileFailed);
        return;
    }
    m_operator.recorded(m_record.points.back());
    // Through the timer rather than a direct call: points that conclude at once would otherwise
    // nest deeper with each line, and a pause would have no turn between them.
    m_onTimer = [this] { nextPoint(); };
    m_timer.start(0);
}

void Checkout::observe(const QString& action, const QString& observed, std::vector<quint64> frames)
{
    m_point.observations.push_back({action, observed, Moment::now(), std::move(frames)});
}

// ---- the end ------------------------------------------------------------------------

void Checkout::restoreOutputs(const std::function<void()>& then)
{
    // Writes one differing output, then starts over from its reply, as only one request may be in
    // flight; `then` runs when none differs. The flag makes send() treat a failure as final.
    m_restoring = true;
    for (int k = 1; k <= module::kLineCount; ++k) {
        if (!m_state.isOutput(k) || bitOf(m_state.outputs, k) == bitOf(m_record.outputsFound, k))
            continue;
        const int level = bitOf(m_record.outputsFound, k);
        send(engine::monitorRequest(m_module.address, module::kOpWriteOutput, k, level), [this, then](const Result& r) {
            engine::ModuleState::takeLevels(r, m_state.outputs);
            restoreOutputs(then);
        });
        return;
    }
    m_restoring = false;
    then();
}

// Takes effect once: later calls return at the check of m_ended. The outputs must have been dealt
// with before, as nothing is written to the module from here.
void Checkout::finish(State state, const QString& error)
{
    if (m_ended)
        return;
    m_ended = true;
    m_timer.stop();
    m_onTimer = nullptr;
    m_wait = Wait::None;
    m_record.state = state;
    // A paused record gets no end time, because it may still be resumed.
    if (state == State::Finished || state == State::Aborted)
        m_record.ended = Moment::now();
    QString message = error;
    QString saveError;
    // Without the outputs as found, a saved record would put back levels nobody read.
    if (m_haveFound && !save(&saveError)) {
        // The save that stopped it fails again on the way out: that is said once.
        if (message.isEmpty())
            message = saveError;
        else if (!message.split(QLatin1Char('\n')).contains(saveError))
            message += QLatin1Char('\n') + saveError;
        // The first cause stays: a failed save on the way out does not hide a port or reply
        // failure.
        if (m_failure == Failure::None)
            m_failure = Failure::FileFailed;
    }
    // m_ended is already set, so calls to proceed(), answer(), pause() or abort() from within
    // ended() do nothing.
    m_operator.ended(m_record, message);
}

bool Checkout::save(QString* error)
{
    // Without a progress path nothing is kept on disk, and that counts as success.
    if (m_options.progressPath.isEmpty())
        return true;
    return writeRecordFile(m_options.progressPath, m_record, error);
}

QString Checkout::name(int line) const
{
    return site::pointName(line, m_module.find(line));
}

// The site file's level wins; otherwise the line's level in m_baseline is taken as normal. Call it
// only after the point has read its baseline, or it answers from an earlier point's.
int Checkout::normalOf(int line) const
{
    const site::Line* named = m_module.find(line);
    return named && named->normal ? *named->normal : bitOf(m_baseline, line);
}

} // namespace telvora::checkout
