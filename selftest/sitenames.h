#pragma once

#include "files/sitefile.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QAction;
class QWidget;

namespace telvora {
class SerialPort;
}
namespace telvora::widgets {
class ProgramWindow;
}

namespace telvora::selftest {

class Monitor;

/// The site file's names on the monitor: each line's tag on its LED and button (tooltip and
/// accessible name) and in the traffic's words, the module's name in the title, and a mark on a
/// line whose direction on the module differs from the site file.
class SiteNames final : public QObject {
    Q_OBJECT
public:
    SiteNames(QWidget& form, Monitor& monitor, QObject* parent = nullptr);
    ~SiteNames() override;

    /// Reads `path`; on an error the names shown stay as they were.
    bool load(const QString& path, QString* error);
    const std::optional<site::Site>& site() const { return m_site; }
    const QString& path() const { return m_path; }
    /// The site's module at the monitor's address (on its port, when the site names it there).
    const site::Module* module() const;
    /// Shows the names of module() and marks the lines that differ; called after a load and
    /// once the module's directions are read.
    void apply();
    /// The lines marked as differing at the last apply().
    const QList<int>& differing() const { return m_differing; }

signals:
    void loaded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& m_form;
    Monitor& m_monitor;
    QString m_caption;
    std::optional<site::Site> m_site;
    QString m_path;
    QList<int> m_differing;
    bool m_applyQueued = false;
};

/// File > Open site... (Ctrl+Shift+O) and File > Checkout...; the checkout window closes the
/// monitor's connection first, as the scan does, and drives the module on its own.
void addSiteCommands(widgets::ProgramWindow& window, Monitor& monitor, SiteNames& names,
                     std::function<std::unique_ptr<SerialPort>()> makePort);

} // namespace telvora::selftest
