#pragma once

#include <QObject>
#include <QSocketNotifier>

namespace telvora::cli {

/// Turns SIGINT and SIGTERM into a signal of the event loop: the handler only writes the
/// signal's number to a pipe, which a socket notifier reads. A second signal ends the
/// process at once, whatever the program is doing.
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
