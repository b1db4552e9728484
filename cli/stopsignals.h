#pragma once

#include <QObject>
#include <QSocketNotifier>

namespace telvora::cli {

/// Turns SIGINT and SIGTERM into a signal of the event loop: the handler only writes a byte
/// to a pipe, which a socket notifier reads.
class StopSignals final : public QObject {
    Q_OBJECT
public:
    explicit StopSignals(QObject* parent = nullptr);
    ~StopSignals() override;

signals:
    void stopRequested();

private:
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace telvora::cli
