// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "TestSupport.h"
#include "platform/Canvas.h"

namespace {

// Paints small pictures through Canvas and compares the pixels with shapes worked out separately.
// A typical test makes a picture with Paper, draws on it, then probes single pixels with Is or
// tallies mismatches with Count, where 0 means that the shape is exact. InEllipse gives the
// reference for discs, rims and sectors, and the box's right and bottom edges lie outside the
// shape. Tests that loop over kSurfaces repeat the drawing on an opaque and on a transparent
// picture, so they compare untouched pixels with that surface's background rather than with white.
constexpr TColor kPaper = clWhite;

// Both kinds of picture the program paints on: an opaque one, and the
// transparent one of the paint box.
struct Surface {
  const char* label;
  QImage::Format format;
  // Held as the QRgb that QImage::pixel returns, so an untouched pixel can be compared directly:
  // 0xFFFFFFFF on the opaque picture, 0 on the transparent one.
  QRgb background;
};
constexpr Surface kSurfaces[] = {
    {"opaque", QImage::Format_RGB32, 0xFFFFFFFF},
    {"transparent", QImage::Format_ARGB32_Premultiplied, 0x00000000},
};

QImage Paper(int w, int h, QImage::Format format = QImage::Format_RGB32, QRgb fill = 0xFFFFFFFF) {
  QImage image(w, h, format);
  image.fill(fill);
  return image;
}

// Calls the predicate once for each pixel, row by row. The tests mostly pass a predicate that is
// true for a wrong pixel, so missing and surplus pixels are both counted.
int Count(const QImage& image, const std::function<bool(int, int)>& at) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) n += at(x, y) ? 1 : 0;
  }
  return n;
}

// The comparison includes alpha, which must be 255. On the transparent surface a half-covered,
// blended edge pixel therefore does not pass as the colour.
bool Is(const QImage& image, int x, int y, TColor c) {
  return image.pixel(x, y) == (0xFF000000u | ColorToRgb(c));
}

// The first and last column (or row) that hold a pixel of colour c.
std::pair<int, int> Extent(const QImage& image, TColor c, bool columns) {
  // With no pixel of the colour the result stays (INT_MAX, -1), an impossible range that cannot
  // equal an expected one.
  int lo = std::numeric_limits<int>::max(), hi = -1;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (!Is(image, x, y, c)) continue;
      lo = std::min(lo, columns ? x : y);
      hi = std::max(hi, columns ? x : y);
    }
  }
  return {lo, hi};
}
std::pair<int, int> ColumnRange(const QImage& image, TColor c) { return Extent(image, c, true); }
std::pair<int, int> RowRange(const QImage& image, TColor c) { return Extent(image, c, false); }

TEST(CanvasEllipse, BoxEdgesAreExclusiveUnlikeQtsOwnEllipse) {
  for (const Surface& s : kSurfaces) {
    SCOPED_TRACE(s.label);
    QImage ours = Paper(120, 120, s.format, s.background);
    {
      Canvas canvas(ours);
      canvas.SetPen(clBlack, 1);
      canvas.SetBrush(clRed);
      canvas.Ellipse(0, 0, 100, 100);
    }
    // A box from 0 to 100 is 100 pixels wide, so its last painted column and row are 99.
    EXPECT_EQ(ColumnRange(ours, clBlack), std::make_pair(0, 99));
    EXPECT_EQ(RowRange(ours, clBlack), std::make_pair(0, 99));
    EXPECT_TRUE(Is(ours, 50, 50, clRed));
    // The centre line y = 50 runs between rows 49 and 50, so the leftmost and rightmost columns
    // are reached on these two rows.
    EXPECT_TRUE(Is(ours, 0, 49, clBlack));
    EXPECT_TRUE(Is(ours, 99, 50, clBlack));
    EXPECT_EQ(ours.pixel(100, 50), s.background);
    EXPECT_EQ(ours.pixel(50, 100), s.background);
  }

  // What the conversion is for: Qt's aliased ellipse in the same box reaches
  // column and row 100.
  QImage qt = Paper(120, 120);
  {
    QPainter p(&qt);
    p.setPen(QPen(Qt::black, 1));
    p.drawEllipse(QRect(0, 0, 100, 100));
  }
  EXPECT_EQ(ColumnRange(qt, clBlack).second, 100);
}

TEST(CanvasEllipse, DiscCoversExactlyTheInscribedEllipse) {
  // The boxes include single pixels such as (7, 2, 8, 3), a one-pixel-wide strip, odd and even
  // sizes, and one that starts left of and above the picture.
  constexpr struct {
    int x1, y1, x2, y2;
  } kBoxes[] = {
      {0, 0, 100, 100}, {3, 5, 40, 22},    {7, 2, 8, 3},     {0, 0, 7, 8},     {10, 10, 11, 40},
      {1, 1, 62, 61},   {-20, -9, 50, 30}, {4, 4, 116, 116}, {60, 60, 61, 61},
  };
  for (const auto& b : kBoxes) {
    SCOPED_TRACE(testing::Message() << b.x1 << "," << b.y1 << "," << b.x2 << "," << b.y2);
    QImage image = Paper(130, 130);
    {
      Canvas canvas(image);
      // Pen and brush share a colour so that outline and fill together form one shape, which can
      // be compared with the ellipse as a whole.
      canvas.SetPen(clNavy, 1);
      canvas.SetBrush(clNavy);
      canvas.Ellipse(b.x1, b.y1, b.x2, b.y2);
    }
    const int wrong = Count(image, [&](int x, int y) {
      return Is(image, x, y, clNavy) != InEllipse(x, y, b.x1, b.y1, b.x2, b.y2);
    });
    EXPECT_EQ(wrong, 0);
  }
}

TEST(CanvasEllipse, CornersInEitherOrderGiveTheSameShape) {
  auto draw = [](int x1, int y1, int x2, int y2) {
    QImage image = Paper(60, 60);
    Canvas canvas(image);
    canvas.SetPen(clBlack, 1);
    canvas.SetBrush(clYellow);
    canvas.Ellipse(x1, y1, x2, y2);
    // The deep copy is taken while the canvas is still attached, so the result no longer depends
    // on the picture being painted.
    return image.copy();
  };
  const QImage reference = draw(5, 8, 50, 40);
  EXPECT_EQ(draw(50, 40, 5, 8), reference);
  EXPECT_EQ(draw(5, 40, 50, 8), reference);
  EXPECT_EQ(draw(50, 8, 5, 40), reference);
}

TEST(CanvasEllipse, OnePixelOutlineIsTheOuterRimOfTheDisc) {
  constexpr struct {
    int x1, y1, x2, y2;
  } kBoxes[] = {{0, 0, 100, 100}, {10, 20, 90, 45}, {2, 2, 9, 30}};
  for (const auto& b : kBoxes) {
    SCOPED_TRACE(testing::Message() << b.x1 << "," << b.y1 << "," << b.x2 << "," << b.y2);
    QImage image = Paper(110, 110);
    {
      Canvas canvas(image);
      canvas.SetPen(clBlack, 1);
      canvas.SetBrush(clLime);
      canvas.Ellipse(b.x1, b.y1, b.x2, b.y2);
    }
    auto inside = [&](int x, int y) { return InEllipse(x, y, b.x1, b.y1, b.x2, b.y2); };
    const int wrong = Count(image, [&](int x, int y) {
      if (!inside(x, y)) return !Is(image, x, y, kPaper);
      // A disc pixel belongs to the rim when one of its four direct neighbours lies outside;
      // diagonal neighbours do not count. In the first box (0, 49) is rim because (-1, 49) is
      // outside, while (50, 50) has four neighbours inside and must be lime.
      const bool rim =
          !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
      return !Is(image, x, y, rim ? clBlack : clLime);
    });
    EXPECT_EQ(wrong, 0);
  }
}

TEST(CanvasEllipse, ClearBrushLeavesTheInsideAlone) {
  // The picture starts in a colour that is neither paper nor brush, so an inside filled with white
  // would be noticed as well as one filled with red.
  QImage image = Paper(100, 100, QImage::Format_RGB32, qRgb(1, 2, 3));
  {
    Canvas canvas(image);
    canvas.SetBrush(clRed);
    // The red brush is set first to show that clearing overrides it; the count of red pixels at
    // the end must be 0.
    canvas.SetBrushClear();
    canvas.SetPen(clBlue, 1);
    canvas.Ellipse(10, 10, 90, 90);
  }
  EXPECT_EQ(image.pixel(50, 50), qRgb(1, 2, 3));
  EXPECT_EQ(image.pixel(20, 50), qRgb(1, 2, 3));
  EXPECT_TRUE(Is(image, 10, 50, clBlue));
  EXPECT_TRUE(Is(image, 50, 89, clBlue));
  EXPECT_EQ(Count(image, [&](int x, int y) { return Is(image, x, y, clRed); }), 0);
}

TEST(CanvasEllipse, WidePenIsCentredOnTheEdge) {
  QImage image = Paper(240, 240);
  {
    Canvas canvas(image);
    canvas.SetBrushClear();
    canvas.SetPen(clRed, 10);
    canvas.Ellipse(0, 0, 200, 200);
  }
  // Radii 95..105 from the centre (100, 100), give or take the pixel grid.
  const int wrong = Count(image, [&](int x, int y) {
    // Distances are taken from pixel centres. The half pixel on either side of 95 and 105 is left
    // undecided, since rasterising may go either way there. For example (196, 100) has its centre
    // about 96.5 from the middle and must be red, while (150, 100) is about 50.5 away and must be
    // paper.
    const double d = std::hypot(x + 0.5 - 100, y + 0.5 - 100);
    if (d < 94.5 || d > 105.5) return !Is(image, x, y, kPaper);
    if (d > 95.5 && d < 104.5) return !Is(image, x, y, clRed);
    return false;
  });
  EXPECT_EQ(wrong, 0);
  EXPECT_TRUE(Is(image, 204, 100, clRed));
  EXPECT_TRUE(Is(image, 100, 204, clRed));
  EXPECT_TRUE(Is(image, 196, 100, clRed));
  EXPECT_TRUE(Is(image, 150, 100, kPaper));
}

TEST(CanvasEllipse, DrawsOnlyInsideThePicture) {
  QImage image = Paper(50, 50);
  Canvas canvas(image);
  canvas.SetPen(clBlack, 7);
  canvas.SetBrush(clRed);
  // This disc has its centre at (50, 50) and a radius of 150, so the whole picture lies in its
  // inside and even the corner (0, 0) shows the brush, not the pen. The next one lies wholly to
  // the right of the picture and has its y corners swapped.
  canvas.Ellipse(-100, -100, 200, 200);
  canvas.Ellipse(1000, 1000, 3000, -3000);
  EXPECT_TRUE(Is(image, 25, 25, clRed));
  EXPECT_TRUE(Is(image, 0, 0, clRed));
}

TEST(CanvasEllipse, CoordinatesFarOutsideThePictureAreHarmless) {
  constexpr int kMax = std::numeric_limits<int>::max();
  constexpr int kMin = std::numeric_limits<int>::min();
  QImage image = Paper(40, 40);
  Canvas canvas(image);
  canvas.SetBrush(clRed);
  // The width of a box from kMin to kMax is 4294967295, which does not fit an int, so sizes and
  // centres cannot be worked out in int here. These calls have no pixel expectation of their own:
  // they have to return. Both widths are tried because thin and wide pens may be drawn
  // differently.
  for (int width : {1, 5}) {
    canvas.SetPen(clBlack, width);
    canvas.Ellipse(kMin, kMin, kMax, kMax);
    canvas.Pie(kMin, 0, kMax, 40, kMax, kMin, kMin, kMax);
    canvas.Arc(-kMax, -5, kMax, 45, 0, kMax, kMin, 0);
    canvas.MoveTo(kMin, kMin);
    canvas.LineTo(kMax, kMax);
    const std::vector<QPoint> far = {{kMin, 0}, {kMax, 20}, {0, kMax}};
    canvas.Polygon(far);
  }
  // A huge disc centred on the picture covers all of it.
  canvas.SetPen(clNavy, 1);
  canvas.SetBrush(clNavy);
  // Halving keeps the box's width at 2147483646, just within int. With a radius of about a
  // thousand million, the curve is far from the picture and all 1600 pixels must be filled.
  canvas.Ellipse(-kMax / 2, -kMax / 2, kMax / 2, kMax / 2);
  EXPECT_EQ(Count(image, [&](int x, int y) { return Is(image, x, y, clNavy); }), 40 * 40);
}

// The quarter a probe pixel lies in around the centre (50, 50) of the box
// (0, 0, 100, 100), well away from the two axes.
struct Probe {
  int x, y;
};
// Each probe is about 35 pixels from the centre of a disc of radius 50, so it misses the outline
// as well as both axes and shows whether its quarter was filled.
constexpr Probe kUpperRight{75, 25}, kUpperLeft{25, 25}, kLowerLeft{25, 75}, kLowerRight{75, 75};

TEST(CanvasPie, RunsCounterClockwiseFromStartRayToEndRay) {
  // The four clock points sit on the edge of the box, but they serve as directions: a ray runs
  // from the centre through each. Equal start and end points mean a full turn, not an empty
  // sector.
  const QPoint three(100, 50), twelve(50, 0), nine(0, 50), six(50, 100);
  constexpr struct {
    const char* label;
    int start;  // index into the points above
    int end;
    bool ur, ul, ll, lr;
  } kCases[] = {
      {"3 to 12: upper right quarter", 0, 1, true, false, false, false},
      {"12 to 3: all but the upper right", 1, 0, false, true, true, true},
      {"9 to 3: lower half", 2, 0, false, false, true, true},
      {"3 to 9: upper half", 0, 2, true, true, false, false},
      {"9 to 6: lower left", 2, 3, false, false, true, false},
      {"6 to 9: all but the lower left", 3, 2, true, true, false, true},
      {"12 to 12: the whole disc", 1, 1, true, true, true, true},
  };
  const QPoint points[] = {three, twelve, nine, six};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    QImage image = Paper(100, 100);
    {
      Canvas canvas(image);
      canvas.SetPen(clBlack, 1);
      canvas.SetBrush(clRed);
      const QPoint s = points[c.start], e = points[c.end];
      canvas.Pie(0, 0, 100, 100, s.x(), s.y(), e.x(), e.y());
    }
    // The probes ask for the brush colour, so the black radii and arc cannot be taken for a filled
    // quarter.
    EXPECT_EQ(Is(image, kUpperRight.x, kUpperRight.y, clRed), c.ur);
    EXPECT_EQ(Is(image, kUpperLeft.x, kUpperLeft.y, clRed), c.ul);
    EXPECT_EQ(Is(image, kLowerLeft.x, kLowerLeft.y, clRed), c.ll);
    EXPECT_EQ(Is(image, kLowerRight.x, kLowerRight.y, clRed), c.lr);
    // Outside the ellipse nothing is painted.
    EXPECT_TRUE(Is(image, 2, 2, kPaper));
    EXPECT_TRUE(Is(image, 97, 97, kPaper));
  }
}

// Distance from a pixel's centre to the segment a-b.
double DistanceToSegment(int x, int y, QPointF a, QPointF b) {
  const QPointF p(x + 0.5, y + 0.5), d = b - a;
  const double len2 = QPointF::dotProduct(d, d);
  // The projection of p on the line is clamped to the segment, so a pixel beyond an end is
  // measured to that end. For a = (0, 0), b = (10, 0) and pixel (12, 0), p is (12.5, 0.5), t falls
  // from 1.25 to 1 and the distance is about 2.55. When a and b coincide, t is 0, which avoids
  // dividing by zero.
  const double t = len2 > 0 ? std::clamp(QPointF::dotProduct(p - a, d) / len2, 0.0, 1.0) : 0.0;
  const QPointF q = a + t * d - p;
  return std::sqrt(QPointF::dotProduct(q, q));
}

TEST(CanvasPie, FillMatchesThePixelCentreSectorAtEveryAngle) {
  // An ellipse, not a circle, with a centre on a pixel corner in x and a
  // pixel edge in y.
  constexpr int x1 = 3, y1 = 5, x2 = 97, y2 = 80;
  // For this box the centre is (50, 42.5).
  const QPointF centre((x1 + x2) / 2.0, (y1 + y2) / 2.0);
  auto ray_point = [&](double degrees) {
    // The point lies 200 from the centre, well outside the box, so rounding it to whole pixels
    // turns the ray by no more than about 0.2 degrees. The sine is subtracted because screen rows
    // grow downwards: 0 degrees gives (250, 43).
    const double t = degrees * M_PI / 180;
    return QPoint(static_cast<int>(std::lround(centre.x() + 200 * std::cos(t))),
                  static_cast<int>(std::lround(centre.y() - 200 * std::sin(t))));
  };
  for (int start = 0; start < 360; start += 25) {
    // The sweeps cluster around 90 and 180 degrees, where the sector changes its shape, and
    // include a thin sliver of 1 degree and an almost full turn of 359.
    for (int sweep : {1, 6, 30, 89, 90, 150, 180, 181, 270, 359}) {
      SCOPED_TRACE(testing::Message() << "start " << start << " sweep " << sweep);
      const QPoint s = ray_point(start), e = ray_point(start + sweep);
      QImage image = Paper(100, 90);
      {
        Canvas canvas(image);
        canvas.SetPen(clRed, 1);
        canvas.SetBrush(clRed);
        canvas.Pie(x1, y1, x2, y2, s.x(), s.y(), e.x(), e.y());
      }
      // Counter-clockwise on the screen is counter-clockwise with y upwards.
      const QPointF u0(s.x() - centre.x(), centre.y() - s.y());
      // The rays are rebuilt from the rounded points that Pie was given, not from the angles, so
      // rounding cannot make the reference differ from the drawing.
      const QPointF u1(e.x() - centre.x(), centre.y() - e.y());
      auto cross = [](QPointF a, QPointF b) { return a.x() * b.y() - a.y() * b.x(); };
      // A negative cross product means that the end ray is less than half a turn clockwise of the
      // start ray, so the counter-clockwise sweep is more than 180 degrees. With start 0 and sweep
      // 270, u0 points right and u1 down, and the product is about -40000.
      const bool reflex = cross(u0, u1) < 0;
      const int wrong = Count(image, [&](int x, int y) {
        const QPointF p(x + 0.5 - centre.x(), centre.y() - (y + 0.5));
        // A sector of up to half a turn is the overlap of two half planes, so both conditions must
        // hold. A larger one is their union, so either is enough. Using the overlap for both would
        // leave out most of a 270-degree sector.
        const bool after_start = cross(u0, p) >= 0, before_end = cross(u1, p) <= 0;
        const bool in_sector = InEllipse(x, y, x1, y1, x2, y2) &&
                               (reflex ? after_start || before_end : after_start && before_end);
        // A mismatch counts just when it is away from both straight edges, so an error on the arc
        // is still caught except close to where a radius meets it.
        if (Is(image, x, y, clRed) == in_sector) return false;
        // The pen's two straight edges may stray a pixel off the sector.
        return DistanceToSegment(x, y, centre, s) > 1.5 && DistanceToSegment(x, y, centre, e) > 1.5;
      });
      EXPECT_EQ(wrong, 0);
    }
  }
}

TEST(CanvasPie, QuarterIsFilledAndOutlinedAlongBothRadiiAndTheArc) {
  QImage image = Paper(100, 100);
  {
    Canvas canvas(image);
    canvas.SetPen(clBlack, 1);
    canvas.SetBrush(clRed);
    canvas.Pie(0, 0, 100, 100, 100, 50, 50, 0);
  }
  // Interior of the quarter: pixel centres right of x = 50 and above y = 50.
  const int wrong = Count(image, [&](int x, int y) {
    const bool in_quarter = x + 0.5 > 50 && y + 0.5 < 50 && InEllipse(x, y, 0, 0, 100, 100);
    // The two radii are drawn along x = 50 and y = 50, so the columns and rows on either side are
    // left out here and probed one by one below.
    const bool near_axes = x == 49 || x == 50 || y == 49 || y == 50;
    if (near_axes) return false;
    if (!in_quarter) return !Is(image, x, y, kPaper);
    // In this quarter the arc faces right and up, so those two neighbours are enough to find the
    // rim. A rim pixel may show pen or brush, but not paper.
    const bool rim = !InEllipse(x + 1, y, 0, 0, 100, 100) || !InEllipse(x, y - 1, 0, 0, 100, 100);
    return rim ? !Is(image, x, y, clBlack) && !Is(image, x, y, clRed) : !Is(image, x, y, clRed);
  });
  EXPECT_EQ(wrong, 0);
  EXPECT_TRUE(Is(image, 50, 10, clBlack));  // 12 o'clock radius
  EXPECT_TRUE(Is(image, 90, 50, clBlack));  // 3 o'clock radius
  EXPECT_TRUE(Is(image, 70, 4, clBlack));   // the arc between them
  EXPECT_TRUE(Is(image, 30, 4, kPaper));
}

TEST(CanvasPie, DialSectorsFromTheirEdgePoints) {
  // The countdown dial's boxes: a quarter of the seconds ring at 0:00:15, and
  // twelve hours, whose start point truncates to one pixel left of 12 o'clock.
  QImage image = Paper(120, 120);
  {
    Canvas canvas(image);
    canvas.SetPen(clAqua, 1);
    canvas.SetBrush(clAqua);
    // The box has its centre at (60, 60), so the start ray towards (120, 59) rises one pixel in
    // 60. At column 110 it has risen about 0.8 and passes near y = 59.2, which leaves row 58 in
    // the sector and row 62 outside.
    canvas.Pie(4, 4, 116, 116, 120, 59, 60, 0);
  }
  EXPECT_TRUE(Is(image, 80, 30, clAqua));
  EXPECT_TRUE(Is(image, 60, 10, clAqua));
  EXPECT_TRUE(Is(image, 110, 58, clAqua));
  EXPECT_TRUE(Is(image, 40, 30, kPaper));
  EXPECT_TRUE(Is(image, 80, 90, kPaper));
  EXPECT_TRUE(Is(image, 110, 62, kPaper));

  QImage hours = Paper(120, 120);
  {
    Canvas canvas(hours);
    canvas.SetPen(clNavy, 1);
    canvas.SetBrush(clRed);
    // The start ray is a hair left of the end ray, so the counter-clockwise sweep goes almost all
    // the way round. At the rim, 20 from the centre, the two rays are 20/60 of a pixel apart.
    canvas.Pie(40, 40, 80, 80, 59, 0, 60, 0);
  }
  // The sliver between the two rays is narrower than half a pixel inside this
  // small disc, so every pixel of the disc is painted.
  const int unpainted = Count(hours, [&](int x, int y) {
    // Navy and red both count as painted, since the pen's two radii cross the disc.
    return InEllipse(x, y, 40, 40, 80, 80) && Is(hours, x, y, kPaper);
  });
  EXPECT_EQ(unpainted, 0);
}

TEST(CanvasPie, ClearBrushDrawsOnlyTheOutline) {
  QImage image = Paper(100, 100);
  {
    Canvas canvas(image);
    canvas.SetPen(clBlack, 1);
    canvas.SetBrushClear();
    canvas.Pie(0, 0, 100, 100, 100, 50, 50, 0);
  }
  // The probe inside the quarter is still paper, while both radii are drawn: a clear brush removes
  // the fill and not the outline.
  EXPECT_TRUE(Is(image, kUpperRight.x, kUpperRight.y, kPaper));
  EXPECT_TRUE(Is(image, 50, 10, clBlack));
  EXPECT_TRUE(Is(image, 90, 50, clBlack));
}

TEST(CanvasArc, DrawsTheRimOfTheSweepOnly) {
  // The sunken ring of the button: a dark upper-left half and a light
  // lower-right half, each drawn on its own to compare them.
  auto half = [](QPoint start, QPoint end) {
    QImage image = Paper(30, 30);
    Canvas canvas(image);
    canvas.SetPen(cl3DDkShadow, 1);
    canvas.Arc(1, 1, 29, 29, start.x(), start.y(), end.x(), end.y());
    return image.copy();
  };
  // Counter-clockwise from the upper right corner to the lower left one leads over the top and the
  // left side. Swapping the points gives the other half.
  const QImage upper_left = half(QPoint(29, 1), QPoint(1, 29));
  const QImage lower_right = half(QPoint(1, 29), QPoint(29, 1));
  EXPECT_TRUE(Is(upper_left, 15, 1, cl3DDkShadow));
  EXPECT_TRUE(Is(upper_left, 1, 15, cl3DDkShadow));
  EXPECT_TRUE(Is(upper_left, 15, 28, kPaper));
  EXPECT_TRUE(Is(upper_left, 28, 15, kPaper));
  EXPECT_TRUE(Is(upper_left, 15, 15, kPaper));  // no fill, no radii
  EXPECT_TRUE(Is(upper_left, 8, 15, kPaper));
  EXPECT_TRUE(Is(upper_left, 0, 0, kPaper));
  // The box (1, 1, 29, 29) is centred on the middle of the 30-pixel picture,
  // so the two halves are each other turned half a turn.
  EXPECT_EQ(lower_right, upper_left.mirrored(true, true));
  // Exactly the outline pixels of the whole ellipse whose centres lie on or
  // above the diagonal through the start and end points.
  auto inside = [](int x, int y) { return InEllipse(x, y, 1, 1, 29, 29); };
  const int wrong = Count(upper_left, [&](int x, int y) {
    const bool rim = inside(x, y) && (!inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) ||
                                      !inside(x, y + 1));
    // The coordinates are taken from the centre (15, 15), and their sum is zero on the diagonal
    // between the two corners. Pixel (15, 1) gives 0.5 - 13.5 = -13 and belongs to this half; (15,
    // 28) gives 14 and does not. Pixels exactly on the diagonal are included.
    const bool upper_left_side = (x + 0.5 - 15) + (y + 0.5 - 15) <= 0;
    return Is(upper_left, x, y, cl3DDkShadow) != (rim && upper_left_side);
  });
  EXPECT_EQ(wrong, 0);
}

TEST(CanvasArc, EqualRaysDrawTheWholeOutline) {
  QImage whole = Paper(50, 50), ellipse = Paper(50, 50);
  {
    Canvas canvas(whole);
    canvas.SetPen(clBlack, 3);
    // Start and end are the same point, which stands for a full turn. The arc needs no clear brush
    // because it does not fill, whereas the ellipse below does.
    canvas.Arc(5, 5, 45, 45, 45, 5, 45, 5);
  }
  {
    Canvas canvas(ellipse);
    canvas.SetPen(clBlack, 3);
    canvas.SetBrushClear();
    canvas.Ellipse(5, 5, 45, 45);
  }
  EXPECT_EQ(whole, ellipse);
}

TEST(CanvasLine, LineToLeavesOutItsEndPixelAndMovesThePen) {
  constexpr struct {
    int x0, y0, x1, y1;
  } kCases[] = {{10, 10, 20, 10}, {20, 10, 10, 10}, {10, 5, 10, 25},
                {10, 10, 20, 20}, {20, 3, 2, 12},   {5, 25, 25, 1}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1);
    QImage image = Paper(30, 30);
    Canvas canvas(image);
    canvas.SetPen(clBlack, 1);
    canvas.MoveTo(c.x0, c.y0);
    canvas.LineTo(c.x1, c.y1);
    EXPECT_TRUE(Is(image, c.x0, c.y0, clBlack));
    EXPECT_TRUE(Is(image, c.x1, c.y1, kPaper));
    // Without its end pixel, a thin line has one pixel for each step along its longer axis. From
    // (20, 3) to (2, 12) the distances are 18 and 9, so 18 pixels are expected.
    const int steps = std::max(std::abs(c.x1 - c.x0), std::abs(c.y1 - c.y0));
    EXPECT_EQ(Count(image, [&](int x, int y) { return Is(image, x, y, clBlack); }), steps);
    // The next line starts where this one ended, and paints that pixel.
    canvas.LineTo(c.x0, c.y0);
    EXPECT_TRUE(Is(image, c.x1, c.y1, clBlack));
  }
}

TEST(CanvasLine, LinesFromOutsideThePictureHitTheSamePixelsAsWhole) {
  constexpr struct {
    int x0, y0, x1, y1;
  } kCases[] = {{-50, -20, 150, 60}, {150, 60, -50, -20}, {-7, 90, 33, -45},
                {120, -3, -30, 37},  {10, -100, 13, 200}, {-100, 39, 200, 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1);
    // The same line on a picture big enough to hold all of it, shifted.
    constexpr int kShift = 200;
    // The end points span -100 to 200, so after the shift they lie between 100 and 400 and the
    // whole line fits in 500 pixels.
    QImage whole = Paper(500, 500);
    {
      Canvas canvas(whole);
      canvas.SetPen(clBlack, 1);
      canvas.MoveTo(c.x0 + kShift, c.y0 + kShift);
      canvas.LineTo(c.x1 + kShift, c.y1 + kShift);
    }
    QImage part = Paper(100, 40);
    {
      Canvas canvas(part);
      canvas.SetPen(clBlack, 1);
      canvas.MoveTo(c.x0, c.y0);
      canvas.LineTo(c.x1, c.y1);
    }
    // Clipping has to keep the line's original stepping. If it restarted the line at a rounded
    // point on the picture's edge, some pixels would land one row or column off.
    EXPECT_EQ(part, whole.copy(kShift, kShift, 100, 40));
    // Two blank pictures would also be equal, so the line must be seen to cross the visible part.
    EXPECT_GT(Count(part, [&](int x, int y) { return Is(part, x, y, clBlack); }), 0);
  }
}

TEST(CanvasLine, WideLinesHaveRoundEnds) {
  constexpr struct {
    int width;
    // Width 8 covers rows 6 to 13, four on either side of y = 10. Width 5 is centred on the middle
    // of row 10, at 10.5, and covers rows 8 to 12.
    int first_row, last_row;  // rows the line covers
    // The round ends add half the width beyond each end point, so here the end point is covered,
    // unlike with a thin line. For width 8 that gives 10 - 4 = 6 and 50 + 4 - 1 = 53.
    int first_col, last_col;  // columns on its middle row
  } kCases[] = {
      {8, 6, 13, 6, 53},  // even widths run along the pixel corners
      {5, 8, 12, 8, 52},  // odd ones through the pixel centres
      {2, 9, 10, 9, 50},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.width);
    QImage image = Paper(70, 30);
    {
      Canvas canvas(image);
      canvas.SetPen(clBlack, c.width);
      canvas.MoveTo(10, 10);
      canvas.LineTo(50, 10);
    }
    // For an even width two rows share the middle and the division picks the upper one: (6 + 13) /
    // 2 gives 9.
    const int mid = (c.first_row + c.last_row) / 2;
    EXPECT_TRUE(Is(image, c.first_col, mid, clBlack));
    EXPECT_TRUE(Is(image, c.last_col, mid, clBlack));
    EXPECT_TRUE(Is(image, c.first_col - 1, mid, kPaper));
    EXPECT_TRUE(Is(image, c.last_col + 1, mid, kPaper));
    EXPECT_TRUE(Is(image, 30, c.first_row, clBlack));
    EXPECT_TRUE(Is(image, 30, c.last_row, clBlack));
    EXPECT_TRUE(Is(image, 30, c.first_row - 1, kPaper));
    EXPECT_TRUE(Is(image, 30, c.last_row + 1, kPaper));
    // At width 2 the end is too small for rounding to take off a corner pixel, so that row of the
    // table is left out.
    if (c.width >= 5) {
      // Round, not square: the outermost rows are shorter than the middle one.
      EXPECT_TRUE(Is(image, c.first_col, c.first_row, kPaper));
      EXPECT_TRUE(Is(image, c.last_col, c.last_row, kPaper));
    }
  }
}

TEST(CanvasLine, WideLineAtAnAngleKeepsItsWidth) {
  QImage image = Paper(100, 100);
  {
    Canvas canvas(image);
    canvas.SetPen(clBlack, 6);
    canvas.MoveTo(10, 10);
    canvas.LineTo(90, 90);
  }
  // Every painted pixel's centre lies within half the width of the stroke,
  // and the stroke's middle is solid.
  const int stray = Count(image, [&](int x, int y) {
    // This is the distance of the pixel's centre from the diagonal. A difference of 4 between x
    // and y gives 2.83 and is allowed, while 5 gives 3.54 and is not; the tiny margin below
    // absorbs rounding in the square root.
    const double across = std::abs(x - y) / std::sqrt(2.0);
    return Is(image, x, y, clBlack) && across > 3.0 + 1e-9;
  });
  EXPECT_EQ(stray, 0);
  // The range stops short of both end points, where the round ends begin. The second probe lies
  // 1.41 from the diagonal, well within half the width.
  for (int i = 12; i < 88; ++i) {
    EXPECT_TRUE(Is(image, i, i, clBlack)) << i;
    EXPECT_TRUE(Is(image, i + 1, i - 1, clBlack)) << i;
  }
}

TEST(CanvasPolygon, FilledWithTheBrushAndOutlinedWithThePen) {
  // The hour hand at 3 o'clock on a face of radius 200: tail, left, tip, right.
  const std::vector<QPoint> kite = {{185, 200}, {200, 188}, {311, 200}, {200, 212}};
  for (const Surface& s : kSurfaces) {
    SCOPED_TRACE(s.label);
    QImage image = Paper(400, 400, s.format, s.background);
    {
      Canvas canvas(image);
      canvas.SetPen(clBlack, 1);
      canvas.SetBrush(clFuchsia);
      canvas.Polygon(kite);
    }
    // The outline includes its corners, also the rightmost at column 311 and the lowest at row
    // 212. Polygon points are pixels of the shape, not exclusive edges as in a box.
    for (const QPoint& p : kite) EXPECT_TRUE(Is(image, p.x(), p.y(), clBlack)) << p.x();
    EXPECT_TRUE(Is(image, 250, 200, clFuchsia));
    EXPECT_TRUE(Is(image, 200, 200, clFuchsia));
    // This pixel is directly below the top corner, where the two slanting edges meet, so either
    // pen or brush is accepted.
    EXPECT_TRUE(Is(image, 200, 189, clBlack) || Is(image, 200, 189, clFuchsia));
    EXPECT_EQ(image.pixel(312, 200), s.background);
    EXPECT_EQ(image.pixel(200, 213), s.background);
    EXPECT_EQ(image.pixel(184, 200), s.background);
    // Nothing outside the kite's bounding box.
    const int stray = Count(image, [&](int x, int y) {
      return (x < 185 || x > 311 || y < 188 || y > 212) && image.pixel(x, y) != s.background;
    });
    EXPECT_EQ(stray, 0);
  }
}

TEST(CanvasPolygon, ClearBrushAndDegenerateOutlines) {
  QImage image = Paper(50, 50);
  Canvas canvas(image);
  canvas.SetPen(clBlack, 1);
  canvas.SetBrushClear();
  const std::vector<QPoint> square = {{10, 10}, {30, 10}, {30, 30}, {10, 30}};
  canvas.Polygon(square);
  EXPECT_TRUE(Is(image, 20, 20, kPaper));
  EXPECT_TRUE(Is(image, 30, 30, clBlack));
  // This pixel lies on the edge from the last point back to the first, which shows that the
  // outline is closed without repeating the first point.
  EXPECT_TRUE(Is(image, 10, 20, clBlack));

  // A polygon flattened into a line still shows its outline.
  canvas.SetBrush(clRed);
  const std::vector<QPoint> flat = {{5, 40}, {45, 40}, {25, 40}};
  canvas.Polygon(flat);
  EXPECT_TRUE(Is(image, 5, 40, clBlack));
  EXPECT_TRUE(Is(image, 45, 40, clBlack));
  // An empty outline is allowed; the call just has to return.
  canvas.Polygon(std::span<const QPoint>());
}

TEST(CanvasFillRect, FillsTheBoxWithoutItsRightAndBottomEdges) {
  for (const Surface& s : kSurfaces) {
    SCOPED_TRACE(s.label);
    QImage image = Paper(20, 20, s.format, s.background);
    {
      Canvas canvas(image);
      // The wide pen is there to be ignored: a border would colour pixels outside the box and
      // raise the count of wrong ones.
      canvas.SetPen(clBlack, 3);
      canvas.SetBrush(clGreen);
      canvas.FillRect(2, 3, 12, 8);
    }
    const int wrong = Count(image, [&](int x, int y) {
      const bool in = x >= 2 && x < 12 && y >= 3 && y < 8;
      return in ? !Is(image, x, y, clGreen) : image.pixel(x, y) != s.background;
    });
    EXPECT_EQ(wrong, 0);
  }

  QImage image = Paper(20, 20);
  Canvas canvas(image);
  canvas.SetBrush(clRed);
  canvas.FillRect(12, 8, 2, 3);  // corners swapped: the same box
  // The box is 10 wide and 5 high, hence 50 pixels, whichever corner comes first.
  EXPECT_EQ(Count(image, [&](int x, int y) { return Is(image, x, y, clRed); }), 50);
  canvas.SetBrush(clBlue);
  canvas.FillRect(-5, -5, 100, 100);  // clipped to the picture
  EXPECT_EQ(Count(image, [&](int x, int y) { return Is(image, x, y, clBlue); }), 400);
  // Clearing, setting and clearing again must end with a clear brush. The fill then paints nothing
  // and all 400 pixels stay blue.
  canvas.SetBrushClear();
  canvas.SetBrush(clRed);
  canvas.SetBrushClear();
  canvas.FillRect(0, 0, 20, 20);
  EXPECT_EQ(Count(image, [&](int x, int y) { return Is(image, x, y, clBlue); }), 400);
}

TEST(CanvasText, FontCellHeightIsTheRequestedOne) {
  QImage image = Paper(10, 10);
  Canvas canvas(image);
  for (const char* family : {"IPAPGothic", "DejaVu Sans"}) {
    for (bool bold : {false, true}) {
      for (int cell : {8, 12, 16, 20, 26, 33, 50}) {
        canvas.SetFont(QString::fromLatin1(family), cell, bold);
        const int h = canvas.TextExtent(QStringLiteral("T")).height();
        // The height asked for is that of the whole text cell, not of the letter. One pixel of
        // difference is accepted because fonts do not scale to each height exactly.
        EXPECT_LE(std::abs(h - cell), 1) << family << " bold " << bold << " cell " << cell;
      }
    }
  }
}

TEST(CanvasText, DrawnFromTheCellsTopLeftInTheTextColourOnly) {
  for (const Surface& s : kSurfaces) {
    SCOPED_TRACE(s.label);
    QImage image = Paper(80, 60, s.format, s.background);
    Canvas canvas(image);
    canvas.SetFont(QStringLiteral("IPAPGothic"), 26, true);
    canvas.SetTextColor(clRed);
    canvas.TextOut(10, 12, QStringLiteral("T"));
    const QSize cell = canvas.TextExtent(QStringLiteral("T"));
    int inside = 0;
    const int wrong = Count(image, [&](int x, int y) {
      // Untouched pixels are skipped before counting, so the variable inside ends up as the number
      // of painted pixels wherever they lie.
      if (image.pixel(x, y) == s.background) return false;
      ++inside;
      // Aliased: a pixel is either untouched or exactly the text colour, and
      // all of them lie in the cell's rows. A glyph may overhang its advance
      // by a pixel or two.
      const bool in_cell = x >= 9 && x < 12 + cell.width() && y >= 12 && y < 12 + cell.height();
      return !in_cell || !Is(image, x, y, clRed);
    });
    EXPECT_EQ(wrong, 0);
    // If no text were drawn, no pixel would be wrong either. Asking for more than 26 painted
    // pixels makes sure that a glyph of some size is there.
    EXPECT_GT(inside, 26);
    // The bar of the T sits near the top of the cell.
    const int bar_row = [&] {
      // The scan runs from the top, so it returns the first row holding the text colour. If there
      // is none, -1 fails the lower bound below.
      for (int y = 12; y < 12 + cell.height(); ++y) {
        for (int x = 10; x < 10 + cell.width(); ++x) {
          if (Is(image, x, y, clRed)) return y;
        }
      }
      return -1;
    }();
    EXPECT_GE(bar_row, 12);
    EXPECT_LT(bar_row, 12 + cell.height() / 3);
    // Reads work while the canvas is still painting.
    EXPECT_EQ(canvas.Pixel(0, 0), FromQRgb(s.background));
  }
}

TEST(CanvasText, TextExtentGrowsWithTheText) {
  QImage image = Paper(10, 10);
  Canvas canvas(image);
  canvas.SetFont(QStringLiteral("IPAPGothic"), 16);
  const QSize one = canvas.TextExtent(QStringLiteral("T"));
  const QSize name = canvas.TextExtent(QStringLiteral("ポコリン"));
  EXPECT_GT(one.width(), 0);
  // The name has four characters, each expected to be wider than half a T; the height comes from
  // the font and does not change with the text.
  EXPECT_GT(name.width(), 2 * one.width());
  EXPECT_EQ(name.height(), one.height());
  EXPECT_EQ(canvas.TextExtent(QString()).width(), 0);
}

// Four different colours, so that a picture drawn mirrored, turned or with its axes exchanged
// cannot pass.
QImage Quadrants() {
  QImage picture(2, 2, QImage::Format_RGB32);
  picture.setPixel(0, 0, qRgb(255, 0, 0));
  picture.setPixel(1, 0, qRgb(0, 255, 0));
  picture.setPixel(0, 1, qRgb(0, 0, 255));
  picture.setPixel(1, 1, qRgb(255, 255, 0));
  return picture;
}

TEST(CanvasPicture, StretchDrawFillsTheBoxExactly) {
  for (const Surface& s : kSurfaces) {
    SCOPED_TRACE(s.label);
    QImage image = Paper(40, 40, s.format, s.background);
    Canvas canvas(image);
    canvas.StretchDraw(10, 10, 30, 30, Quadrants());
    const int wrong = Count(image, [&](int x, int y) {
      if (x < 10 || x >= 30 || y < 10 || y >= 30) return image.pixel(x, y) != s.background;
      // The box is 20 pixels on a side, so each picture pixel becomes a block of 10 by 10 and the
      // colour changes at exactly 20 in both directions.
      const bool right = x >= 20, lower = y >= 20;
      const TColor want = lower ? (right ? clYellow : clBlue) : (right ? clLime : clRed);
      return !Is(image, x, y, want);
    });
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(canvas.Pixel(29, 29), clYellow);
  }
}

TEST(CanvasPicture, EveryPixelTakesThePicturePixelUnderItsCentre) {
  QImage stripes(3, 1, QImage::Format_RGB32);
  stripes.setPixel(0, 0, qRgb(255, 0, 0));
  stripes.setPixel(1, 0, qRgb(0, 255, 0));
  stripes.setPixel(2, 0, qRgb(0, 0, 255));
  QImage image = Paper(12, 3);
  Canvas canvas(image);
  canvas.StretchDraw(11, 3, 1, 0, stripes);  // corners in the other order: the same box
  // Three picture pixels spread over the ten columns 1 to 10 give blocks of 3, 4 and 3. Column 3
  // has its centre at 2.5 * 3 / 10 = 0.75, still the first pixel; column 4 is at 1.05, the second;
  // column 8 is at 2.25, the third.
  const TColor want[12] = {kPaper, clRed,  clRed,  clRed,  clLime, clLime,
                           clLime, clLime, clBlue, clBlue, clBlue, kPaper};
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 12; ++x) EXPECT_EQ(canvas.Pixel(x, y), want[x]) << x << "," << y;
  }
}

TEST(CanvasPicture, StretchDrawAndCombinesComponentsBitwise) {
  QImage image = Paper(30, 10);
  {
    Canvas canvas(image);
    canvas.SetBrush(RGBColor(0xF0, 0x0F, 0xFF));
    canvas.FillRect(0, 0, 30, 10);
    QImage picture(3, 1, QImage::Format_RGB32);
    picture.setPixel(0, 0, qRgb(255, 255, 255));
    picture.setPixel(1, 0, qRgb(0, 0, 0));
    picture.setPixel(2, 0, qRgb(0x3C, 0xFF, 0x00));
    // Each picture pixel covers ten columns. In the last block 0xF0 & 0x3C is 0x30, 0x0F & 0xFF is
    // 0x0F and 0xFF & 0x00 is 0, which tells a bitwise combination from a multiplied or blended
    // one.
    canvas.StretchDrawAnd(0, 0, 30, 10, picture);
  }
  EXPECT_TRUE(Is(image, 5, 5, RGBColor(0xF0, 0x0F, 0xFF)));  // white leaves it
  EXPECT_TRUE(Is(image, 15, 5, clBlack));                    // black makes black
  EXPECT_TRUE(Is(image, 25, 5, RGBColor(0x30, 0x0F, 0x00)));
}

TEST(CanvasPicture, StretchDrawAndShrinksAndClips) {
  QImage image = Paper(20, 20);
  Canvas canvas(image);
  QImage black(32, 32, QImage::Format_RGB32);
  black.fill(Qt::black);
  canvas.StretchDrawAnd(15, 15, 25, 25, black);
  // The box reaches from 15 to 25 but the picture ends at 20, which leaves 5 by 5 pixels. Those
  // outside are dropped, not squeezed in.
  EXPECT_EQ(Count(image, [&](int x, int y) { return Is(image, x, y, clBlack); }), 25);
  EXPECT_TRUE(Is(image, 15, 15, clBlack));
  EXPECT_TRUE(Is(image, 14, 15, kPaper));
}

TEST(CanvasPicture, MaskedSpriteReplacesWhereOpaqueAndLeavesTheRest) {
  QImage sprite(32, 32, QImage::Format_ARGB32);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      // The left half is opaque. On the right, 127 and 128 lie on either side of the threshold
      // that decides between leaving a pixel and replacing it.
      const int alpha = x < 16 ? 255 : (y < 16 ? 127 : 128);
      sprite.setPixel(x, y, qRgba(0x20, 0x40, 0x60, alpha));
    }
  }
  for (const Surface& s : kSurfaces) {
    SCOPED_TRACE(s.label);
    QImage image = Paper(40, 40, s.format, s.background);
    Canvas canvas(image);
    // The sprite keeps its size and covers columns and rows 4 to 35, so picture pixel (20, 10) is
    // sprite pixel (16, 6) and (20, 20) is (16, 16).
    canvas.DrawMasked(4, 4, sprite);
    const TColor sprite_color = RGBColor(0x20, 0x40, 0x60);
    EXPECT_TRUE(Is(image, 4, 4, sprite_color));
    EXPECT_TRUE(Is(image, 19, 35, sprite_color));
    EXPECT_EQ(image.pixel(20, 10), s.background);  // alpha 127: left alone
    EXPECT_TRUE(Is(image, 20, 20, sprite_color));  // alpha 128: replaced, not blended
    EXPECT_EQ(image.pixel(36, 20), s.background);
    // Partly outside the picture: clipped, no crash.
    canvas.DrawMasked(-10, 30, sprite);
    // With the sprite moved to (-10, 30), this is its pixel (10, 9) in the opaque half. The part
    // cut off on the left must not shift what remains.
    EXPECT_TRUE(Is(image, 0, 39, sprite_color));
  }
}

TEST(CanvasPixel, ReadsColoursAndGivesNoColourOutside) {
  QImage image = Paper(10, 10);
  Canvas canvas(image);
  // The three components differ, so red and blue exchanged on the way in or out would show in the
  // value read back.
  canvas.SetBrush(0x00123456);
  canvas.FillRect(0, 0, 5, 5);
  EXPECT_EQ(canvas.Pixel(4, 4), TColor{0x00123456});
  EXPECT_EQ(canvas.Pixel(5, 5), clWhite);
  // The two positions are just past the left and the bottom edge, where a check that is off by one
  // would read beyond the picture.
  EXPECT_EQ(canvas.Pixel(-1, 0), 0xFFFFFFFFu);
  EXPECT_EQ(canvas.Pixel(0, 10), 0xFFFFFFFFu);
}

TEST(CanvasColour, SystemColoursAreResolvedWhenDrawn) {
  QImage image = Paper(10, 10);
  Canvas canvas(image);
  // The brush takes a system colour's name value, but a pixel read back gives the real grey it
  // stands for.
  canvas.SetBrush(clBtnFace);
  canvas.FillRect(0, 0, 10, 10);
  EXPECT_EQ(canvas.Pixel(3, 3), RGBColor(240, 240, 240));
}

TEST(CanvasFormat, OtherFormatsAreConvertedSoDrawingWorks) {
  QImage image(20, 20, QImage::Format_RGB888);
  image.fill(Qt::white);
  {
    Canvas canvas(image);
    canvas.SetPen(clRed, 1);
    canvas.SetBrush(clRed);
    canvas.Ellipse(0, 0, 20, 20);
  }
  // The canvas replaces the caller's picture by a converted one, so code that holds the picture
  // must expect its format to change.
  EXPECT_EQ(image.format(), QImage::Format_RGB32);
  EXPECT_EQ(image.pixel(10, 10), qRgb(255, 0, 0));
}

TEST(CanvasState, PenWidthBelowOneMeansOnePixel) {
  QImage image = Paper(10, 10);
  Canvas canvas(image);
  canvas.SetPen(clBlack, 0);
  EXPECT_EQ(canvas.PenWidth(), 1);
  canvas.MoveTo(0, 5);
  canvas.LineTo(10, 5);
  // The line runs from column 0 up to, but not including, column 10. Ten pixels therefore mean a
  // single row.
  EXPECT_EQ(Count(image, [&](int x, int y) { return Is(image, x, y, clBlack); }), 10);
  canvas.SetPenWidth(4);
  EXPECT_EQ(canvas.PenWidth(), 4);
  canvas.SetPenColor(clRed);
  EXPECT_EQ(canvas.PenColor(), clRed);
}

}  // namespace

// A disc painted round the next one looks exactly like the whole disc with
// the next one drawn over it, whatever the pens and sizes.
TEST(CanvasEllipse, EllipseAroundAndTheHoleDrawnNextEqualTheWholeDisc) {
  struct Case {
    QRect outer, hole;
    int pen;
    TColor pen_color;
  };
  const Case cases[] = {
      {{0, 0, 400, 400}, {8, 8, 384, 384}, 1, 0x00800000},    // same colour: no outline
      {{0, 0, 401, 399}, {13, 12, 375, 374}, 1, 0x00FF0000},  // odd sizes, an outline
      {{0, 0, 1200, 1200}, {26, 26, 1148, 1148}, 2, 0x00800000},
      {{5, 7, 90, 60}, {30, 20, 10, 10}, 4, 0x0000FF00},            // hole off the centre
      {{0, 0, 50, 50}, {0, 0, 50, 50}, 1, 0x00800000},              // the hole is the disc
      {{-40, -40, 200, 200}, {-20, -20, 160, 160}, 3, 0x000000FF},  // beyond the picture
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.outer.x() << "," << c.outer.width() << " pen " << c.pen);
    QImage whole = Paper(420, 410);
    QImage around = Paper(420, 410);
    // The same second disc goes on both pictures. EllipseAround may leave anything beneath it, so
    // the comparison covers what is still visible afterwards.
    const auto next = [&](Canvas& canvas) {
      canvas.SetPen(0x00102030, 1);
      canvas.SetBrush(0x00102030);
      // The far corner is left plus width, not QRect::right(), which is one less. A hole at 8 that
      // is 384 wide ends at 392, as the exclusive edge of the box requires.
      canvas.Ellipse(c.hole.left(), c.hole.top(), c.hole.left() + c.hole.width(),
                     c.hole.top() + c.hole.height());
    };
    {
      Canvas canvas(whole);
      canvas.SetPen(c.pen_color, c.pen);
      canvas.SetBrush(0x00800000);
      canvas.Ellipse(c.outer.left(), c.outer.top(), c.outer.left() + c.outer.width(),
                     c.outer.top() + c.outer.height());
      next(canvas);
    }
    {
      Canvas canvas(around);
      canvas.SetPen(c.pen_color, c.pen);
      canvas.SetBrush(0x00800000);
      canvas.EllipseAround(c.outer.left(), c.outer.top(), c.outer.left() + c.outer.width(),
                           c.outer.top() + c.outer.height(), c.hole.left(), c.hole.top(),
                           c.hole.left() + c.hole.width(), c.hole.top() + c.hole.height());
      next(canvas);
    }
    // Equality of the whole pictures also covers the seam: an unpainted pixel between the ring and
    // the next disc, or a changed outer outline, would fail here.
    EXPECT_EQ(around, whole);
  }
}
