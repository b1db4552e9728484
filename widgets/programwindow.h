#pragma once

#include "widgets/linkstatusbar.h"
#include "widgets/trafficwindow.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>

class QAction;
class QMenu;

namespace telvora {
class ProgramSettings;
}

namespace telvora::widgets {

struct TrafficOptions {
    TrafficWindowOptions window;
    int healthIntervalMs = LinkStatusBar::kDefaultIntervalMs;
};

/// The shell of a program's window: the fixed-size form as the central widget, a menu bar
/// above it and the link's status bar below. The shell keeps the form's size and title, and its
/// close reaches the form first, so the form ends its waits before the program exits.
class ProgramWindow final : public QMainWindow {
    Q_OBJECT
public:
    /// Takes `form` as the central widget.
    explicit ProgramWindow(QWidget* form, QWidget* parent = nullptr);

    QWidget* form() const { return m_form; }
    /// The Port menu: Reconnect automatically, then Quit.
    QMenu* portMenu() const { return m_portMenu; }
    /// Checkable, on until the program sets it from its settings.
    QAction* reconnectAction() const { return m_reconnect; }
    QAction* quitAction() const { return m_quit; }
    /// Shows the remembered reconnect choice in the menu item and hands it to `apply` now and
    /// at each toggle, which is remembered too.
    void bindReconnectSetting(ProgramSettings& settings, const std::function<void(bool)>& apply);
    /// Help > Language: "System default" and each language by its own name, the remembered
    /// choice checked; a new choice is remembered in `settings` for the next start.
    void bindLanguageSetting(ProgramSettings& settings);
    QMenu* helpMenu() const { return m_helpMenu; }
    /// Null until bindLanguageSetting.
    QMenu* languageMenu() const { return m_languageMenu; }
    /// Adds a menu after the existing ones, before Help.
    QMenu* addMenu(const QString& title);
    /// The File menu, before the Port menu; made when first asked for.
    QMenu* fileMenu();

    /// Shows what goes over the line, from `recorder`: the link's health in a status bar below
    /// the form, View > Traffic (Ctrl+T) opening the traffic window titled "Traffic -
    /// `programName`", and File > Save session log... writing the whole ring.
    void attachTraffic(traffic::Recorder& recorder, const QString& programName, TrafficOptions options = {});
    QMenu* viewMenu() const { return m_viewMenu; }
    QAction* trafficAction() const { return m_traffic; }
    QAction* saveSessionLogAction() const { return m_saveSessionLog; }
    LinkStatusBar* linkStatusBar() const { return m_statusBar; }
    /// Null until View > Traffic was first chosen.
    TrafficWindow* trafficWindow() const { return m_trafficWindow; }
    /// Opens the traffic window, or raises it.
    void showTraffic();
    /// Writes the whole ring to `path`; an error is shown and false returned.
    bool saveSessionLog(const QString& path);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* m_form;
    QMenu* m_portMenu = nullptr;
    QAction* m_reconnect = nullptr;
    QAction* m_quit = nullptr;
    QMenu* m_helpMenu = nullptr;
    QMenu* m_languageMenu = nullptr;
    bool m_centred = false;
    QMenu* m_fileMenu = nullptr;
    QMenu* m_viewMenu = nullptr;
    QAction* m_traffic = nullptr;
    QAction* m_saveSessionLog = nullptr;
    LinkStatusBar* m_statusBar = nullptr;
    QPointer<TrafficWindow> m_trafficWindow;
    traffic::Recorder* m_recorder = nullptr;
    QString m_programName;
    TrafficOptions m_trafficOptions;
};

} // namespace telvora::widgets
