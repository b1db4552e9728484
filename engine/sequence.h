#pragma once

#include "engine/engine.h"

#include <QPointer>

#include <deque>
#include <functional>

namespace telvora::engine {

/// Requests one after another on an engine, each sent only when the one before was answered
/// and its step accepted the answer. A step may add further steps.
class Sequence {
public:
    /// Takes the answer; false stops the sequence (the step sets problem() to say why).
    using Step = std::function<bool(const Result&)>;
    /// The result that stopped the sequence, or null when every step passed.
    using Done = std::function<void(const Result* stoppedBy)>;

    explicit Sequence(Engine& engine) : m_engine(engine) {}
    ~Sequence()
    {
        m_done = [](const Result*) {};
        cancel();
    }
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;

    void add(const Request& request, Step step);
    /// Leaves out the first `count` steps added: they were passed in an earlier run.
    void skip(int count);
    void start(Done done);
    /// Stops: the request on the line is cancelled, `done` gets the Cancelled result.
    void cancel();
    /// Stops once the request on the line has ended: its step still takes its answer, then
    /// `done` gets a Cancelled result and nothing more is sent.
    void stopAfterCurrent() { m_stopping = true; }
    bool running() const { return m_running; }

    /// Why a step refused its answer: the user's text.
    const QString& problem() const { return m_problem; }
    void setProblem(const QString& text) { m_problem = text; }
    /// Steps that passed.
    int passed() const { return m_passed; }

private:
    void next();

    Engine& m_engine;
    std::deque<std::pair<Request, Step>> m_steps;
    Done m_done;
    QString m_problem;
    quint64 m_current = 0;
    int m_passed = 0;
    bool m_running = false;
    bool m_stopping = false;
};

} // namespace telvora::engine
