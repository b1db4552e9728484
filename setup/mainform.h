#pragma once

#include "setup/setupmodel.h"
#include "widgets/binder.h"

#include <QWidget>

#include <memory>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace telvora::widgets {
class HexEdit;
}

namespace telvora::setup {

/// The setup window ("Setup Configuration"): widgets bound to the model's controls, user events forwarded to its handlers.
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
    widgets::HexEdit* addHexEdit(QWidget* parent, Control& control, int pixelSize);
    QPushButton* addButton(QWidget* parent, Control& control, const QFont& font);

    SetupModel m_model;
    widgets::ControlBinder m_binder;
    /// The 80 bit buttons; id = family index * 8 + bit.
    QButtonGroup* m_bitButtons = nullptr;
    bool m_centred = false;
};

} // namespace telvora::setup
