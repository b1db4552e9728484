#pragma once

#include <QComboBox>

#include <functional>

namespace telvora::selftest {

/// The port list: pick-only, kept sorted, refreshed each time it drops down.
class PortComboBox final : public QComboBox {
    Q_OBJECT
public:
    using Discover = std::function<void(QStringList& list)>;

    explicit PortComboBox(QWidget* parent = nullptr);

    /// Replaces the port discovery (tests).
    void setDiscover(Discover discover) { m_discover = std::move(discover); }

    /// ComboPortDropDown: refreshes the entries, keeping the selected one if it is still there.
    void ComboPortDropDown();

    void showPopup() override;

private:
    Discover m_discover;
};

} // namespace telvora::selftest
