#pragma once

#include <QObject>
#include <QSocketNotifier>

namespace telvora {

/// Turns SIGINT and SIGTERM (and with `Hangup::Stops` SIGHUP) into a signal of the event loop:
/// the handler only writes the signal's number to a pipe, which a socket notifier reads.
/// One at a time per process.
class StopSignals final : public QObject {
    Q_OBJECT
public:
    /// What a second signal does. `PassedOn`: once the event loop has taken the first it comes
    /// the same way (a command then ends at once and still says how); while the first waits
    /// untaken, or at a third, the process ends at once. `EndsProcess`: the process ends at once
    /// (a window closing as its Close button does has nothing more to say).
    enum class Second { PassedOn, EndsProcess };
    enum class Hangup { Ignored, Stops };

    explicit StopSignals(Second second = Second::PassedOn, Hangup hangup = Hangup::Ignored,
                         QObject* parent = nullptr);
    ~StopSignals() override;

    /// False when the pipe could not be made: the signals keep their default action.
    bool isActive() const { return m_notifier != nullptr; }

signals:
    void stopRequested(int signal);

private:
    QSocketNotifier* m_notifier = nullptr;
    bool m_hangup = false;
};

} // namespace telvora
