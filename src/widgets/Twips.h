#pragma once
// Places and sizes of windows and controls are given in twips (1/1440 inch):
// 15 twips per pixel at 96 dpi, scaled by the screen's logical dpi.
//
// A widget placed through these helpers remembers the twips it was given, so
// that reading its place back gives exactly those twips while nothing moved it
// in pixels since (pixels round, twips do not).
#include <QRect>
#include <QSize>

class QWidget;

namespace vorn::widgets {

// Twips per pixel for the logical dpi in use (15 at 96 dpi).
double twipsPerPixel();
// Fixes the logical dpi (tests); 0 goes back to the primary screen's.
void setTwipsDpi(double dpi);

int twipsToPixels(int twips);
int pixelsToTwips(int pixels);
// Left, top, width, height; edges are rounded, so neighbours stay adjacent.
QRect twipsToPixels(const QRect& twips);

// Places a control (left, top, width, height in twips, within its parent).
void setGeometryTwips(QWidget* w, const QRect& twips);
inline void setGeometryTwips(QWidget* w, int left, int top, int width, int height)
{
    setGeometryTwips(w, QRect(left, top, width, height));
}
void moveTwips(QWidget* w, int left, int top);
// The control's place in twips.
QRect geometryTwips(const QWidget* w);

// A window's outer size (frame included). The frame of a window that is not
// on screen yet is taken as that of a fixed single border with a caption.
// A window whose minimum and maximum sizes are equal stays fixed at the size.
void setOuterSizeTwips(QWidget* window, const QSize& twips);
inline void setOuterWidthTwips(QWidget* window, int twips);
inline void setOuterHeightTwips(QWidget* window, int twips);
QSize outerSizeTwips(const QWidget* window);
// The frame in pixels (width: left + right, height: caption + borders).
QSize frameSizePixels(const QWidget* window);
// Gives the window its stored outer size again, with the frame it now has.
void reapplyOuterSize(QWidget* window);

inline void setOuterWidthTwips(QWidget* window, int twips)
{
    setOuterSizeTwips(window, QSize(twips, outerSizeTwips(window).height()));
}
inline void setOuterHeightTwips(QWidget* window, int twips)
{
    setOuterSizeTwips(window, QSize(outerSizeTwips(window).width(), twips));
}

} // namespace vorn::widgets
