#include "widgets/ledshape.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QPainter>

namespace telvora::widgets {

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
    setAccessibleDescription(ledStateText(m_colour));
}

void LedShape::setColour(LedColour colour)
{
    if (m_colour == colour)
        return;
    m_colour = colour;
    setAccessibleDescription(ledStateText(colour));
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
