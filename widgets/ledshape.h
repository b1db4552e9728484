#pragma once

#include "windowcore/control.h"

#include <QColor>
#include <QWidget>

namespace telvora::widgets {

/// The colour a LED state is painted in; Menu is the palette's neutral background.
QColor ledColour(LedColour colour, const QPalette& palette);
/// How the accessible description names a LED state.
QString ledStateText(LedColour colour);

/// A flat filled rectangle with a thin frame, like a panel LED.
class LedShape final : public QWidget {
    Q_OBJECT
public:
    explicit LedShape(QWidget* parent = nullptr);

    void setColour(LedColour colour);
    LedColour colour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LedColour m_colour = LedColour::Black;
};

} // namespace telvora::widgets
