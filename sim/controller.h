#pragma once

#include "sim/demopattern.h"
#include "sim/ptyserver.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

namespace telvora::sim {

/// The simulator's control lines ("delay 40", "input P4 0F", "module 05 mode setup"), shared
/// by the start options and standard input so both accept the same settings. A module's
/// command without "module ID" in front applies to the first module on the line.
class Controller : public QObject {
    Q_OBJECT
public:
    struct Result {
        bool ok = true;
        QString text; // what to print; may be empty
    };

    explicit Controller(PtyServer& server, QObject* parent = nullptr);
    ~Controller() override;

    /// Runs one control line. Unknown commands and bad arguments change nothing.
    Result execute(const QString& line);

    /// With a path, every module's configuration is saved there after every change.
    void setStatePath(const QString& path) { m_statePath = path; }
    DemoPattern& demo(int station = 0) { return *m_demos.at(size_t(station)); }
    /// Every module's stored configuration, in bus order.
    QList<Configuration> configurations() const;

    static QString helpText();
    /// The line and every module on it.
    QString statusText() const;
    QString moduleStatusText(int station) const;

signals:
    void quitRequested();
    /// Saving the configuration failed; the text says why.
    void saveFailed(const QString& error);

private:
    Result executeFor(int station, const QStringList& words);
    void persist();

    PtyServer& m_server;
    std::vector<std::unique_ptr<DemoPattern>> m_demos;
    QString m_statePath;
};

} // namespace telvora::sim
