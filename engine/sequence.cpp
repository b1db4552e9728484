/*
 * Runs queued requests in order: next() submits the front one, and its callback either goes on to
 * next() or ends the run through m_done.
 */
#include "engine/sequence.h"

namespace telvora::engine {

namespace {
const Result kStopped{};
}

void Sequence::add(const Request& request, Step step)
{
    m_steps.emplace_back(request, std::move(step));
}

void Sequence::skip(int count)
{
    for (; count > 0 && !m_steps.empty(); --count)
        m_steps.pop_front();
}

void Sequence::start(Done done)
{
    m_done = std::move(done);
    m_running = true;
    m_stopping = false;
    m_passed = 0;
    next();
}

void Sequence::cancel()
{
    if (m_running && m_current)
        m_engine.cancel(m_current);
}

void Sequence::next()
{
    if (m_steps.empty()) {
        m_running = false;
        m_current = 0;
        m_done(nullptr);
        return;
    }
    // Leaves the queue before it is sent, so requests its step adds line up behind those still
    // waiting.
    auto [request, step] = std::move(m_steps.front());
    m_steps.pop_front();
    m_current = m_engine.submit(request, [this, step = std::move(step)](const Result& r) {
        m_current = 0;
        if (!r.answered() || !step(r)) {
            m_running = false;
            m_steps.clear();
            m_done(&r);
            return;
        }
        ++m_passed;
        // Tested after the step has counted as passed, so a stop requested during the last step
        // still reports kStopped, not null.
        if (m_stopping) {
            m_running = false;
            m_steps.clear();
            m_done(&kStopped);
            return;
        }
        next();
    });
}

} // namespace telvora::engine
