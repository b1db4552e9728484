/*
 * Shared parts for the Qt windows: a fixed-pitch font, a read-only look, an error box, and two
 * controls that refine how stock ones paint and report events. HexEdit's handlers let QLineEdit
 * finish with an event before they emit, so a directly connected slot meets the box in its new
 * state.
 */
#include "widgets/windowparts.h"

#include <QFocusEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace telvora::widgets {

QFont fixedFont(int pixels, bool bold)
{
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

void makeDisplay(QLineEdit* edit)
{
    edit->setReadOnly(true);
    QPalette palette = edit->palette();
    // Qt paints a disabled box from the Disabled colours, so the Active text colour is copied
    // there. The palette is a copy and takes effect only through setPalette.
    palette.setColor(QPalette::Disabled, QPalette::Text, palette.color(QPalette::Active, QPalette::Text));
    edit->setPalette(palette);
}

void showErrorBox(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox::critical(parent, title, text);
}

PortComboBox::PortComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
}

void PortComboBox::showPopup()
{
    // Emitted before the base call, so entries changed by a directly connected slot are the ones
    // the list opens with.
    emit dropDown();
    QComboBox::showPopup();
}

void PortComboBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // Only the local option is shortened; the entry itself keeps its full name.
    option.currentText = fontMetrics().elidedText(option.currentText, Qt::ElideMiddle, field.width());
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

namespace {

bool isFocusOfThisWindow(const QFocusEvent* event)
{
    return event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason;
}

} // namespace

void HexEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    if (isFocusOfThisWindow(event))
        emit entered();
}

void HexEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (!m_droppingFocus && isFocusOfThisWindow(event))
        emit exited();
}

void HexEdit::dropFocus()
{
    // clearFocus runs focusOutEvent before it returns, so the flag is still set there and exited
    // is held back.
    const QScopedValueRollback<bool> dropping(m_droppingFocus, true);
    clearFocus();
}

void HexEdit::mousePressEvent(QMouseEvent* event)
{
    QLineEdit::mousePressEvent(event);
    // Only the left button clicks; the right one opens the context menu.
    if (event->button() == Qt::LeftButton)
        emit clicked();
}

} // namespace telvora::widgets
