#pragma once

#include "traffic/traffic.h"
#include "widgets/trafficmodel.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableView;

namespace telvora::widgets {

class TextLine;

struct TrafficWindowOptions {
    int batchMs = TrafficModel::kDefaultBatchMs;
    /// Off in tests: the toolkit's own file dialog can be driven there, a desktop one cannot.
    bool nativeDialogs = true;
    /// Shows an error; an error box over the traffic window when empty.
    std::function<void(const QString& text)> showError;
};

/// What went over the line, as a table beside the program's window: filter by kind and text,
/// follow the newest row or pause, export the rows shown, clear the ring.
class TrafficWindow final : public QWidget {
    Q_OBJECT
public:
    TrafficWindow(traffic::Recorder& recorder, const QString& programName, TrafficWindowOptions options = {},
                  QWidget* parent = nullptr);

    TrafficModel& model() { return *m_model; }
    TrafficFilter& filter() { return *m_filter; }
    QTableView& view() { return *m_view; }

    bool following() const { return m_following; }
    void setFollowing(bool on);
    /// Writes the rows the filter shows to `path` (CSV for *.csv, JSON lines otherwise); an
    /// error is shown and false returned.
    bool exportTo(const QString& path);
    /// Asks for a file without blocking, then exports to it.
    void askExport();

    /// The file dialogs' filter: JSON lines first, the default.
    static QString logFileFilter();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void rowsArrived();
    void rowsLeft(int first, int last);
    void fitColumns();

    traffic::Recorder& m_recorder;
    TrafficWindowOptions m_options;
    TrafficModel* m_model;
    TrafficFilter* m_filter;
    QTableView* m_view;
    QCheckBox* m_kindBoxes[traffic::kKindCount] = {};
    QLineEdit* m_textFilter;
    QPushButton* m_pause;
    QPushButton* m_export;
    QPushButton* m_clear;
    TextLine* m_rowCount;
    bool m_following = true;
};

/// A save dialog for a traffic log that does not block; `chosen` runs with the file once the
/// dialog has closed.
void askForLogFile(QWidget* parent, const QString& caption, bool nativeDialogs,
                   std::function<void(const QString&)> chosen);

} // namespace telvora::widgets
