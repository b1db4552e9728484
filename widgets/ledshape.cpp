#include "widgets/ledshape.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QPainter>

namespace telvora::widgets {

namespace {

// The state is read when a reader asks, not written into the widget at every change: forty
// LEDs change at every poll, and nobody may be listening.
class LedAccessible final : public QAccessibleWidget {
public:
    explicit LedAccessible(LedShape* led) : QAccessibleWidget(led) {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Description)
            return ledStateText(static_cast<const LedShape*>(widget())->colour());
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface* ledAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String(LedShape::staticMetaObject.className()))
        return new LedAccessible(static_cast<LedShape*>(object));
    return nullptr;
}

} // namespace

QColor ledColour(LedColour colour, const QPalette& palette)
{
    switch (colour) {
    case LedColour::Lime:
        return QColor(0x00, 0xFF, 0x00);
    case LedColour::Red:
        return QColor(0xFF, 0x00, 0x00);
    case LedColour::Black:
        return QColor(0x00, 0x00, 0x00);
    case LedColour::Menu:
        break;
    }
    return palette.color(QPalette::Active, QPalette::Window);
}

QString ledStateText(LedColour colour)
{
    switch (colour) {
    case LedColour::Lime:
        return QCoreApplication::translate("LedShape", "lit lime", "an LED's state");
    case LedColour::Red:
        return QCoreApplication::translate("LedShape", "lit red", "an LED's state");
    case LedColour::Black:
        return QCoreApplication::translate("LedShape", "black", "an LED's state");
    case LedColour::Menu:
        break;
    }
    return QCoreApplication::translate("LedShape", "unlit", "an LED's state");
}

LedShape::LedShape(QWidget* parent) : QWidget(parent)
{
    // paintEvent covers every pixel, so a colour change need not repaint the group box
    // and panels underneath (their styled frames and titles cost far more than the LED).
    setAttribute(Qt::WA_OpaquePaintEvent);
    static const bool readable = (QAccessible::installFactory(ledAccessible), true);
    Q_UNUSED(readable);
}

void LedShape::setColour(LedColour colour)
{
    if (m_colour == colour)
        return;
    m_colour = colour;
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    }
    update();
}

void LedShape::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The frame keeps an unlit LED visible on a background of the same colour. Two solid
    // fills give the pixels of a 1-pixel framed rectangle without the pen's stroking work.
    const QRect all = rect();
    painter.fillRect(all, palette().color(QPalette::Active, QPalette::Dark));
    painter.fillRect(all.adjusted(1, 1, -1, -1), ledColour(m_colour, palette()));
}

} // namespace telvora::widgets
