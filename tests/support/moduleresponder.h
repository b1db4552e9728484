#pragma once

#include "sim/module.h"

#include <QByteArray>

namespace telvora::testing {

/// Puts a simulated module behind FakeSerialPort::setResponder, with the two ways of going
/// quiet that the module itself does not offer. A frame held back here is not heard at all:
/// the module neither answers it nor acts on it. Per-operation silence is the module's own
/// (sim::Module::setSilentOperations).
class ModuleResponder {
public:
    explicit ModuleResponder(sim::Module& module) : m_module(module) {}

    QByteArray operator()(const QByteArray& frame)
    {
        if (silent || m_answersLeft == 0)
            return {};
        const QByteArray reply = m_module.handleFrame(frame);
        if (!reply.isEmpty() && m_answersLeft > 0)
            --m_answersLeft;
        return reply;
    }

    /// Answers `n` more frames, then hears nothing; a negative `n` lifts the limit.
    void answerOnly(int n) { m_answersLeft = n; }

    bool silent = false; ///< hears nothing, answers nothing

private:
    sim::Module& m_module;
    int m_answersLeft = -1;
};

} // namespace telvora::testing
