/*
 * Converts between twips and pixels at the logical dpi in use and places widgets and windows in
 * twips. Each placement stores two dynamic properties on the widget: the twips it was given and
 * the pixel geometry or size that resulted. A read-back returns the stored twips only while the
 * pixels still match, and otherwise converts the current pixels. Outer window sizes subtract a
 * frame, measured on a visible window or else assumed and scaled from 96 dpi. reapplyOuterSize
 * runs the stored twips through that path again once the real frame is known.
 */
#include "widgets/Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVariant>
#include <QWidget>
#include <cmath>

namespace vorn::widgets {

namespace {

// A value of 0 or below means the primary screen's logical dpi is used.
double dpiFixo = 0.0;

// Each pair of properties holds the twips last given and the pixels that came of them. The twips
// are trusted only while the pixels are unchanged.
const char* const kTwips = "vornTwips";
const char* const kTwipsPx = "vornTwipsPx";
const char* const kOuter = "vornOuterTwips";
const char* const kOuterPx = "vornOuterPx";

// Frame of a fixed single-border window with a caption, at 96 dpi.
constexpr int kFrameWidthPx = 6;
constexpr int kFrameHeightPx = 29;

int roundPx(double v) { return static_cast<int>(std::lround(v)); }

} // namespace

double twipsPerPixel()
{
    double dpi = dpiFixo;
    // With no primary screen, or one reporting a dpi of 0 or below, 96 dpi is used, giving 15
    // twips per pixel.
    if (dpi <= 0.0) {
        const QScreen* s = QGuiApplication::primaryScreen();
        dpi = s ? s->logicalDotsPerInch() : 96.0;
        if (dpi <= 0.0) dpi = 96.0;
    }
    // For example, 96 dpi gives 15 twips per pixel and 120 dpi gives 12.
    return 1440.0 / dpi;
}

void setTwipsDpi(double dpi) { dpiFixo = dpi; }

int twipsToPixels(int twips) { return roundPx(twips / twipsPerPixel()); }

int pixelsToTwips(int pixels) { return roundPx(pixels * twipsPerPixel()); }

QRect twipsToPixels(const QRect& t)
{
    const int l = twipsToPixels(t.x());
    const int tp = twipsToPixels(t.y());
    // The right and bottom edges are converted, not the width. At 15 twips per pixel, x=7 and
    // width=7 give left 0 and right 1, so the width is 1 pixel, where converting the width alone
    // would give 0.
    const int r = twipsToPixels(t.x() + t.width());
    const int b = twipsToPixels(t.y() + t.height());
    return QRect(l, tp, r - l, b - tp);
}

void setGeometryTwips(QWidget* w, const QRect& twips)
{
    const QRect px = twipsToPixels(twips);
    w->setGeometry(px);
    w->setProperty(kTwips, twips);
    // Stores the geometry the widget actually took, which can differ from px. Any later pixel
    // change then shows up as a mismatch in geometryTwips.
    w->setProperty(kTwipsPx, w->geometry());
}

void moveTwips(QWidget* w, int left, int top)
{
    // Keeps the width and height in twips and changes only the corner.
    QRect t = geometryTwips(w);
    t.moveTo(left, top);
    setGeometryTwips(w, t);
}

QRect geometryTwips(const QWidget* w)
{
    const QVariant t = w->property(kTwips);
    if (t.isValid() && w->property(kTwipsPx).toRect() == w->geometry()) return t.toRect();
    const QRect g = w->geometry();
    const int l = pixelsToTwips(g.x());
    const int tp = pixelsToTwips(g.y());
    return QRect(l, tp, pixelsToTwips(g.x() + g.width()) - l, pixelsToTwips(g.y() + g.height()) - tp);
}

QSize frameSizePixels(const QWidget* window)
{
    if (window->isVisible()) {
        const QSize m = window->frameGeometry().size() - window->geometry().size();
        if (m.width() > 0 || m.height() > 0) return m;
    }
    // The scale is dpi/96. At 120 dpi it is 1.25, so the assumed frame is lround(7.5)=8 by
    // lround(36.25)=36 pixels.
    const double escala = 15.0 / twipsPerPixel();
    return QSize(roundPx(kFrameWidthPx * escala), roundPx(kFrameHeightPx * escala));
}

void setOuterSizeTwips(QWidget* window, const QSize& twips)
{
    const QSize frame = frameSizePixels(window);
    // The client area is never smaller than 1x1 pixel, even when the twips are smaller than the
    // frame.
    const QSize client(std::max(1, twipsToPixels(twips.width()) - frame.width()),
                       std::max(1, twipsToPixels(twips.height()) - frame.height()));
    // A window whose minimum and maximum sizes are equal is resized through setFixedSize, so it
    // stays fixed at the new size.
    const bool fixed = window->minimumSize() == window->maximumSize();
    if (fixed)
        window->setFixedSize(client);
    else
        window->resize(client);
    window->setProperty(kOuter, twips);
    window->setProperty(kOuterPx, window->size());
}

QSize outerSizeTwips(const QWidget* window)
{
    const QVariant t = window->property(kOuter);
    // As in geometryTwips, the stored twips count only while the client size is still the one they
    // produced.
    if (t.isValid() && window->property(kOuterPx).toSize() == window->size()) return t.toSize();
    const QSize px = window->size() + frameSizePixels(window);
    return QSize(pixelsToTwips(px.width()), pixelsToTwips(px.height()));
}

void reapplyOuterSize(QWidget* window)
{
    const QVariant t = window->property(kOuter);
    if (t.isValid()) setOuterSizeTwips(window, t.toSize());
}

} // namespace vorn::widgets
