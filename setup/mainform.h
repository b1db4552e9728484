#pragma once

#include "setupmodel.h"

#include <QComboBox>
#include <QLineEdit>
#include <QWidget>

#include <functional>
#include <memory>

class QGroupBox;
class QLabel;
class QPushButton;

namespace telvora::setup {

/// An edit box that reports enter, exit and click to its owner. Focus moves caused by
/// another window or a context menu are no enter or exit of the box.
class HexEdit final : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;
    std::function<void()> onEnter;
    std::function<void()> onExit;
    std::function<void()> onClick;

    /// Gives up the focus without an exit: the box is being disabled, not left by the user.
    void dropFocus();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool m_droppingFocus = false;
};

/// The port list: each drop-down refreshes the list first.
class PortCombo final : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    std::function<void()> onDropDown;
    void showPopup() override;
};

/// The setup window: widgets bound to the model's controls, user events forwarded to its handlers.
class TMainForm final : public QWidget {
    Q_OBJECT
public:
    explicit TMainForm(std::unique_ptr<SerialPort> port, QWidget* parent = nullptr);
    ~TMainForm() override;

    SetupModel& model() { return m_model; }
    /// Replaces the message boxes (tests must never block on a modal dialog).
    void setMessageBox(SetupModel::MessageBox box) { m_model.setMessageBox(std::move(box)); }

    static QString caption();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildPortGroup(QGroupBox* group, Group kind, int top);
    void buildRightColumn();
    QLabel* addLabel(QWidget* parent, const QString& text, int x, int y, int height);
    QLineEdit* addDisplay(QWidget* parent, Control& control, const QString& label, int x, int y, int width);
    HexEdit* addHexEdit(QWidget* parent, Control& control, int pixelSize);
    QPushButton* addButton(QWidget* parent, Control& control, const QFont& font);
    void bindWidget(Control& control, QWidget* widget);
    void bindCombo(Control& control, QComboBox* combo);

    SetupModel m_model;
    bool m_centred = false;
};

} // namespace telvora::setup
