/*
 * A timer tick calls step(), which sets every port to 0xFF and then pulls one input line low,
 * remembering it for the next tick.
 */
#include "sim/demopattern.h"

namespace telvora::sim {

DemoPattern::DemoPattern(Module& module, QObject* parent) : QObject(parent), m_module(module)
{
    connect(&m_timer, &QTimer::timeout, this, [this] { step(); });
}

void DemoPattern::start(int intervalMs)
{
    m_timer.start(qMax(1, intervalMs));
}

void DemoPattern::stop()
{
    m_timer.stop();
    for (int port = 0; port < module::kPortCount; ++port)
        m_module.setInputPort(port, 0xFF);
    m_lastLine = 0;
}

int DemoPattern::step()
{
    const auto& direction = m_module.configuration().direction;
    auto isInput = [&](int line) { return (direction[size_t((line - 1) / 8)] >> ((line - 1) % 8)) & 1; };
    int next = 0;
    for (int k = 1; k <= module::kLineCount && next == 0; ++k) {
        const int line = (m_lastLine + k - 1) % module::kLineCount + 1;
        if (isInput(line))
            next = line;
    }
    for (int port = 0; port < module::kPortCount; ++port)
        m_module.setInputPort(port, 0xFF);
    if (next != 0)
        m_module.setInputLevel(next, false);
    m_lastLine = next;
    return next;
}

} // namespace telvora::sim
