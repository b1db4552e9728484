/*
 * Checks how an LedShape draws itself: its outer ring of pixels in the palette's Dark colour, the
 * rest in the LED's own colour, and a colour change that repaints the LED without its parent. The
 * first test renders the widget into an image and compares pixels; the second shows it in a window
 * and counts paint events through event filters.
 */
#include "widgets/ledshape.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

using namespace telvora;
using namespace telvora::widgets;

namespace {

// A colour no palette role and no LED state uses, so an unpainted pixel shows.
const QColor kSentinel(0xFF, 0x00, 0xFF);

QImage renderAlone(LedShape& led)
{
    QImage image(led.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(kSentinel);
    // No background fill: only what paintEvent draws reaches the image.
    led.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

/// Counts the paint events an object receives.
class PaintCounter : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::Paint;
        // Returning false lets the event go on to the widget, so counting does not stop it from
        // painting.
        return false;
    }
};

} // namespace

TEST(LedShape, PaintsEveryPixelAsAFrameInDarkAroundItsColour)
{
    const LedColour colours[] = {LedColour::Menu, LedColour::Lime, LedColour::Red, LedColour::Black};
    // The window's three LED sizes: line LED, heartbeat LED, legend swatch.
    const QSize sizes[] = {{24, 9}, {20, 10}, {18, 10}};
    for (const bool enabled : {true, false}) {
        for (const QSize& size : sizes) {
            for (const LedColour colour : colours) {
                LedShape led;
                led.resize(size);
                led.setColour(colour);
                led.setEnabled(enabled);
                const QImage image = renderAlone(led);
                // The Active group is expected for both enabled states, so a disabled LED must not
                // take the Disabled shade.
                const QRgb frame = led.palette().color(QPalette::Active, QPalette::Dark).rgb();
                const QRgb fill = ledColour(colour, led.palette()).rgb();
                int wrong = 0;
                for (int y = 0; y < size.height(); ++y) {
                    for (int x = 0; x < size.width(); ++x) {
                        const bool border =
                            x == 0 || y == 0 || x == size.width() - 1 || y == size.height() - 1;
                        // For 24x9 the frame is x 0 or 23 and y 0 or 8, which leaves a fill of
                        // 22x7.
                        wrong += image.pixel(x, y) != (border ? frame : fill);
                    }
                }
                EXPECT_EQ(wrong, 0) << "size " << size.width() << "x" << size.height() << ", colour "
                                    << qPrintable(ledStateText(colour)) << ", enabled " << enabled;
            }
        }
    }
}

TEST(LedShape, AColourChangeRepaintsTheLedAloneNotWhatLiesUnderIt)
{
    QWidget parent;
    parent.setAutoFillBackground(true);
    parent.resize(100, 40);
    auto* led = new LedShape(&parent);
    led->setGeometry(10, 10, 24, 9);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    // Lets the paints caused by showing the window finish before the filters start to count.
    QTest::qWait(50);

    PaintCounter underneath;
    PaintCounter own;
    parent.installEventFilter(&underneath);
    led->installEventFilter(&own);
    for (const LedColour colour : {LedColour::Red, LedColour::Lime, LedColour::Menu}) {
        const int before = own.count;
        led->setColour(colour);
        // Qt merges pending updates, so each repaint is awaited before the next colour is set;
        // otherwise several changes could end in one paint and the total would fall short of 3.
        EXPECT_TRUE(QTest::qWaitFor([&] { return own.count > before; }, 2000));
    }
    led->setColour(LedColour::Menu); // unchanged: no repaint
    QTest::qWait(50);
    EXPECT_EQ(own.count, 3);
    EXPECT_EQ(underneath.count, 0);
}
