#pragma once

#include "demopattern.h"
#include "ptyserver.h"

#include <QObject>
#include <QString>

namespace telvora::sim {

/// The simulator's control lines ("delay 40", "input P4 0F", "mode setup"), shared by the
/// start options and standard input so both accept the same settings.
class Controller : public QObject {
    Q_OBJECT
public:
    struct Result {
        bool ok = true;
        QString text; // what to print; may be empty
    };

    Controller(Module& module, PtyServer& server, QObject* parent = nullptr);

    /// Runs one control line. Unknown commands and bad arguments change nothing.
    Result execute(const QString& line);

    /// With a path, the configuration is saved there after every change.
    void setStatePath(const QString& path) { m_statePath = path; }
    DemoPattern& demo() { return m_demo; }
    bool paceFollowsConfiguration() const { return m_paceAuto; }

    static QString helpText();
    QString statusText() const;

signals:
    void quitRequested();
    /// Saving the configuration failed; the text says why.
    void saveFailed(const QString& error);

private:
    void applyAutoPace();
    void persist();

    Module& m_module;
    PtyServer& m_server;
    DemoPattern m_demo;
    QString m_statePath;
    bool m_paceAuto = false;
};

} // namespace telvora::sim
