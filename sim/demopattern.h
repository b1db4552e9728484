#pragma once

#include "sim/module.h"

#include <QObject>
#include <QTimer>

namespace telvora::sim {

/// Walks one low level across the input lines, one line per tick, so the monitor's
/// input LEDs move. The lines are those the configuration makes inputs, taken anew each tick.
class DemoPattern : public QObject {
    Q_OBJECT
public:
    explicit DemoPattern(Module& module, QObject* parent = nullptr);

    void start(int intervalMs);
    void stop();
    bool isRunning() const { return m_timer.isActive(); }
    int interval() const { return m_timer.interval(); }

    /// One tick: the next input line goes low, every other input line high.
    /// Returns the line now low, 0 when the module has no input line.
    int step();

private:
    Module& m_module;
    QTimer m_timer;
    int m_lastLine = 0;
};

} // namespace telvora::sim
