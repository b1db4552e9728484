// Both windows at the scale factor of this binary (QT_SCALE_FACTOR, hidpi_main.cpp): the
// window, its LEDs and its fonts grow together, no child sticks out of its parent and every
// label's and button's text fits. The screenshots stay in the build folder to be looked at.
#include "setup/filemenu.h"
#include "tests/support/configdir.h"
#include "tests/support/fakeserialport.h"
#include "widgets/ledshape.h"
#include "widgets/programwindow.h"

#include "selftest/mainform.h"
#include "setup/mainform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace telvora;
using telvora::testing::FakeSerialPort;
using telvora::widgets::ProgramWindow;

namespace {

struct Case {
    const char* name;
    QSize form; ///< the fixed client size, in the window's own (unscaled) units
    std::function<std::unique_ptr<ProgramWindow>()> makeWindow;
};

// Test names show the row, not the bytes of the struct.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

const Case kCases[] = {
    {"selftest", QSize(566, 350),
     [] { return std::make_unique<ProgramWindow>(new selftest::TMainForm(std::make_unique<FakeSerialPort>())); }},
    {"setup", QSize(0, 0),
     [] {
         auto* form = new setup::TMainForm(std::make_unique<FakeSerialPort>());
         auto window = std::make_unique<ProgramWindow>(form);
         setup::addFileMenu(*window, form->model());
         return window;
     }},
};

double scaleFactor()
{
    return QString::fromLatin1(TELVORA_SCALE_FACTOR).toDouble();
}

QString describe(const QWidget* w)
{
    return QStringLiteral("%1 (%2)").arg(w->objectName(), QLatin1String(w->metaObject()->className()));
}

std::string rectText(const QRect& r)
{
    return QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y()).toStdString();
}

// The text as drawn: "&&" is one ampersand, a single "&" marks the shortcut and takes no room.
QString shownText(QString text)
{
    text.replace(QLatin1String("&&"), QLatin1String("\x01"));
    text.remove(QLatin1Char('&'));
    return text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

// The room a label's or button's text has, as its style lays it out.
int textRoom(const QWidget* w)
{
    if (const auto* button = qobject_cast<const QPushButton*>(w)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        option.features = button->isFlat() ? QStyleOptionButton::Flat : QStyleOptionButton::None;
        return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
    }
    if (const auto* label = qobject_cast<const QLabel*>(w))
        return label->contentsRect().width() - 2 * label->margin() - qMax(0, label->indent());
    return w->contentsRect().width();
}

class ScaledWindow : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        telvora::testing::privateConfigHome();
        m_window = GetParam().makeWindow();
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    }

    std::unique_ptr<ProgramWindow> m_window;
};

} // namespace

TEST_P(ScaledWindow, GrowsWholeWithItsLedsAndFonts)
{
    const double factor = scaleFactor();
    ASSERT_DOUBLE_EQ(m_window->devicePixelRatioF(), factor) << "QT_SCALE_FACTOR was not taken";

    // The layout keeps its own units; every pixel on the screen is the factor bigger.
    const QWidget* form = m_window->form();
    if (!GetParam().form.isEmpty()) {
        EXPECT_EQ(form->width(), GetParam().form.width());
        EXPECT_EQ(form->height(), GetParam().form.height());
    }
    EXPECT_TRUE(form->minimumSize() == form->maximumSize()) << "a fixed client size";
    const QImage shot = m_window->grab().toImage();
    EXPECT_TRUE(shot.size() == m_window->size() * factor);
    const QString file = QStringLiteral("hidpi-%1-%2.png").arg(QLatin1String(GetParam().name)).arg(factor);
    EXPECT_TRUE(shot.save(file)) << file.toStdString();

    // An LED paints in the window's units: its lit face is the factor wider, its frame too.
    QList<widgets::LedShape*> leds = m_window->findChildren<widgets::LedShape*>();
    if (!leds.isEmpty()) {
        widgets::LedShape* led = leds.first();
        led->setColour(LedColour::Lime);
        const QImage image = led->grab().toImage();
        EXPECT_TRUE(image.size() == led->size() * factor);
        int lit = 0;
        for (int x = 0; x < image.width(); ++x)
            lit += image.pixelColor(x, image.height() / 2) == QColor(0x00, 0xFF, 0x00);
        EXPECT_NEAR(lit, (led->width() - 2) * factor, 1.0) << describe(led).toStdString();
    }

    // Text is drawn at the scaled size, not a small font in a big window: the ink of a label's
    // text is as tall as its font says, times the factor.
    QLabel* sample = nullptr;
    for (QLabel* label : form->findChildren<QLabel*>()) {
        if (label->isVisible() && label->frameShape() == QFrame::NoFrame && label->text().size() > 2) {
            sample = label;
            break;
        }
    }
    ASSERT_NE(sample, nullptr);
    const QImage image = sample->grab().toImage();
    const QColor background = image.pixelColor(0, 0);
    int inkRows = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) != background) {
                ++inkRows;
                break;
            }
        }
    }
    const double expected = sample->fontMetrics().tightBoundingRect(sample->text()).height() * factor;
    EXPECT_NEAR(inkRows, expected, expected * 0.25 + 1)
        << describe(sample).toStdString() << " \"" << sample->text().toStdString() << "\"";
}

TEST_P(ScaledWindow, NoChildIsClippedAndEveryTextFits)
{
    int checkedTexts = 0;
    for (const QWidget* w : m_window->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->isWindow())
            continue;
        const QWidget* parent = w->parentWidget();
        EXPECT_TRUE(QRect(QPoint(0, 0), parent->size()).contains(w->geometry()))
            << describe(w).toStdString() << " at " << rectText(w->geometry()) << " sticks out of "
            << describe(parent).toStdString() << " of " << parent->width() << "x" << parent->height();

        QString text;
        if (const auto* label = qobject_cast<const QLabel*>(w); label && !label->wordWrap())
            text = label->text();
        else if (const auto* button = qobject_cast<const QAbstractButton*>(w))
            text = button->text();
        text = shownText(text);
        if (text.isEmpty())
            continue;
        ++checkedTexts;
        const int advance = w->fontMetrics().horizontalAdvance(text);
        EXPECT_LE(advance, textRoom(w)) << describe(w).toStdString() << " \"" << text.toStdString()
                                        << "\" needs " << advance << " of " << textRoom(w);
    }
    EXPECT_GT(checkedTexts, 0);
}

INSTANTIATE_TEST_SUITE_P(BothWindows, ScaledWindow, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });
