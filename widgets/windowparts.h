#pragma once

#include <QComboBox>
#include <QFont>
#include <QLineEdit>
#include <QString>

class QWidget;

namespace telvora::widgets {

/// The windows' fixed-pitch font: "Courier New" (Liberation Mono on Linux) at `pixels`.
QFont fixedFont(int pixels, bool bold = true);

/// A read-only box that stays disabled while it shows replies: its text keeps the active colour.
void makeDisplay(QLineEdit* edit);

/// The error box: modal, with the window's own title.
void showErrorBox(QWidget* parent, const QString& title, const QString& text);

/// The port list: pick-only; asks for a refresh each time it drops down.
class PortComboBox final : public QComboBox {
    Q_OBJECT
public:
    explicit PortComboBox(QWidget* parent = nullptr);
    void showPopup() override;

protected:
    /// A name wider than the box loses its middle, not its end: a gateway's port number and a
    /// device's last characters stay readable.
    void paintEvent(QPaintEvent* event) override;

signals:
    /// The list is about to drop down: the owner refreshes the entries now.
    void dropDown();
};

/// An edit box that reports enter, exit and a left click. Focus moves caused by another
/// window or a context menu are no enter or exit of the box.
class HexEdit final : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

    /// Gives up the focus without an exit: the box is being disabled, not left by the user.
    void dropFocus();

signals:
    void entered();
    void exited();
    void clicked();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool m_droppingFocus = false;
};

} // namespace telvora::widgets
