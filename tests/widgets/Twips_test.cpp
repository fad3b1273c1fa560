/*
 * Tests the helpers that convert twips to pixels at a settable logical DPI: rounding of single
 * values and of rects, widget geometry remembered in twips until the widget is moved in pixels,
 * and outer window sizes that include the frame. Each test sets its own DPI, and TearDown calls
 * setTwipsDpi(0) so that no DPI carries into the next test.
 */
#include "widgets/Twips.h"

#include <QWidget>
#include <gtest/gtest.h>

using namespace vorn::widgets;

namespace {

class TwipsTest : public ::testing::Test {
protected:
    void TearDown() override { setTwipsDpi(0); }
};

struct Conversao {
    double dpi;
    int twips;
    int pixels;
};

TEST_F(TwipsTest, ConvertsByTheLogicalDpi)
{
    // At 96 dpi a pixel is 15 twips, so 3705 gives 247 exactly, 7 (0.47) gives 0, 8 (0.53) gives 1
    // and -30 gives -2.
    const Conversao casos[] = {
        {96, 0, 0}, {96, 15, 1}, {96, 3705, 247},  {96, 8035, 536}, // 535.67 rounds up
        {96, 7, 0}, {96, 8, 1},  {120, 1440, 120}, {120, 3800, 317}, {144, 15, 2}, {144, 3705, 371}, {96, -30, -2},
    };
    for (const auto& c : casos) {
        setTwipsDpi(c.dpi);
        EXPECT_EQ(twipsToPixels(c.twips), c.pixels) << c.dpi << " dpi, " << c.twips << " twips";
    }
    setTwipsDpi(96);
    EXPECT_DOUBLE_EQ(twipsPerPixel(), 15.0);
    EXPECT_EQ(pixelsToTwips(247), 3705);
}

TEST_F(TwipsTest, NeighboursStayAdjacentInPixels)
{
    setTwipsDpi(96);
    // 8035 and 8335 fall between pixels; the shared edge must not open a gap.
    const QRect a = twipsToPixels(QRect(50, 8035, 645, 300));
    // Rect a ends at 8335 twips, where b starts; 8335 / 15 ≈ 555.67, so both rects must put that
    // edge on the same pixel.
    const QRect b = twipsToPixels(QRect(50, 8335, 645, 225));
    EXPECT_EQ(a.y() + a.height(), b.y());
}

TEST_F(TwipsTest, ControlKeepsItsTwipsUntilMovedInPixels)
{
    setTwipsDpi(96);
    QWidget pai;
    QWidget w(&pai);
    setGeometryTwips(&w, 3755, 8035, 645, 255);
    EXPECT_EQ(geometryTwips(&w), QRect(3755, 8035, 645, 255));
    moveTwips(&w, 50, 3920);
    EXPECT_EQ(geometryTwips(&w), QRect(50, 3920, 645, 255));
    // Moved by pixels behind the helper's back: read from the pixels.
    w.move(10, 20);
    // At 15 twips a pixel, (10, 20) pixels read back as (150, 300) twips.
    EXPECT_EQ(geometryTwips(&w).topLeft(), QPoint(150, 300));
}

TEST_F(TwipsTest, OuterSizeOfAFixedWindowIncludesItsFrame)
{
    setTwipsDpi(96);
    QWidget janela;
    janela.setFixedSize(100, 100);
    setOuterSizeTwips(&janela, QSize(7670, 5030));
    EXPECT_EQ(outerSizeTwips(&janela), QSize(7670, 5030));
    const QSize frame = frameSizePixels(&janela);
    // 7670 / 15 ≈ 511.33 rounds to 511 and 5030 / 15 ≈ 335.33 rounds to 335; the client area is
    // that size less the frame.
    EXPECT_EQ(janela.size(), QSize(511 - frame.width(), 335 - frame.height()));
    // Still fixed: min and max follow the new size.
    EXPECT_EQ(janela.minimumSize(), janela.maximumSize());
    setOuterWidthTwips(&janela, 3800);
    EXPECT_EQ(outerSizeTwips(&janela), QSize(3800, 5030));
}

} // namespace
