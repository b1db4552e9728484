#pragma once

#include <QMainWindow>

#include <functional>

class QAction;
class QMenu;

namespace telvora {
class ProgramSettings;
}

namespace telvora::widgets {

/// The shell of a program's window: the fixed-size form as the central widget, a menu bar
/// above it (a status bar may go below). The shell keeps the form's size and title, and its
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
    /// Adds a menu after the existing ones, before Help.
    QMenu* addMenu(const QString& title);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* m_form;
    QMenu* m_portMenu = nullptr;
    QAction* m_reconnect = nullptr;
    QAction* m_quit = nullptr;
    bool m_centred = false;
};

} // namespace telvora::widgets
