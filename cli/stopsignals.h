#pragma once

#include <QObject>
#include <QSocketNotifier>

namespace telvora::cli {

/// Turns SIGINT and SIGTERM into a signal of the event loop: the handler only writes the
/// signal's number to a pipe, which a socket notifier reads. A second signal is passed on
/// the same way once the event loop has taken the first (the command then ends at once and
/// still says how); while the first waits untaken, or at a third, the process ends at once.
class StopSignals final : public QObject {
    Q_OBJECT
public:
    explicit StopSignals(QObject* parent = nullptr);
    ~StopSignals() override;

signals:
    void stopRequested(int signal);

private:
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace telvora::cli
