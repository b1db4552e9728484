#pragma once

#include "checkout/checkout.h"
#include "checkout/report.h"
#include "files/sitefile.h"

#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace telvora {
class SerialPort;
}

namespace telvora::selftest {

/// The checkout of one module in a window of its own: the same logic as `telvora checkout`,
/// the operator's answers from its buttons. Its files go to `folder`; a checkout found there
/// is resumed, a finished one is kept and Start begins a new one. For a whole site it takes
/// the site file's modules in turn, each on its own port and rate, and ends with the site's
/// report.
class CheckoutWindow final : public QWidget, public checkout::Operator {
    Q_OBJECT
public:
    CheckoutWindow(const site::Site& site, const site::Module& module, const QString& port, qint32 rate,
                   traffic::Recorder* recorder, std::function<std::unique_ptr<SerialPort>()> makePort,
                   const QString& folder, QWidget* parent = nullptr);
    ~CheckoutWindow() override;

    /// Every module of the site in the file's order, from the first: a module checked already
    /// is taken as it is, one that cannot be reached is a result of its own, and the last
    /// writes the site's report. Call before the window is shown.
    void checkWholeSite();
    bool checksWholeSite() const { return m_wholeSite; }

    /// For tests: short waits.
    void setOptions(const checkout::Options& options) { m_options = options; }
    checkout::Checkout* checkout() const { return m_checkout.get(); }
    /// What the window says now: the prompt or the outcome.
    QString promptText() const;
    QString resultText() const;
    QTableWidget* table() const { return m_table; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void moduleChecked(const checkout::Record& record) override;
    void confirmOutput(const site::Line& line) override;
    void actuateInput(const site::Line& line) override;
    void recorded(const checkout::PointRecord& point) override;
    void wiringFault(const checkout::WiringFault& fault) override;
    void ended(const checkout::Record& record, const QString& error) override;

    void start();
    void answer(checkout::Verdict verdict);
    void showPrompt(const QString& text, bool start, bool verdicts, bool passAllowed);
    void addRow(const checkout::PointRecord& point);
    /// Finds the checkout saved in the folder; after an end the outcome stays on show.
    void lookForSavedCheckout(bool afterEnd);
    /// Shows the module at m_siteIndex, or ends the site's run after the last.
    void showSiteModule();
    /// A whole site: `report` is the current module's part, and the next module follows.
    void siteModuleDone(const checkout::ModuleReport& report);

    site::Site m_site;
    site::Module m_module;
    QString m_port;
    qint32 m_rate;
    traffic::Recorder* m_recorder;
    std::function<std::unique_ptr<SerialPort>()> m_makePort;
    QString m_folder;
    checkout::Options m_options;
    std::optional<checkout::Record> m_resume;
    bool m_startNew = false;
    bool m_closeWhenEnded = false;
    std::unique_ptr<engine::Engine> m_engine;
    std::unique_ptr<checkout::Checkout> m_checkout;
    bool m_wholeSite = false;
    size_t m_siteIndex = 0;
    checkout::SiteReport m_siteReport;

    QLabel* m_header = nullptr;
    QLabel* m_moduleText = nullptr;
    QLabel* m_prompt = nullptr;
    QLabel* m_result = nullptr;
    QLineEdit* m_operator = nullptr;
    QLineEdit* m_note = nullptr;
    QComboBox* m_paper = nullptr;
    QProgressBar* m_progress = nullptr;
    QTableWidget* m_table = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_pass = nullptr;
    QPushButton* m_fail = nullptr;
    QPushButton* m_skip = nullptr;
    QPushButton* m_pause = nullptr;
    QPushButton* m_abort = nullptr;
};

} // namespace telvora::selftest
