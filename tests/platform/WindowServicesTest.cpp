// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QWidget>
#include <vector>

#include "TestSupport.h"
#include "platform/WindowServices.h"

namespace {

struct Box {
  int x1, y1, x2, y2;
};

// The pixels of the region on one row, as [first, last] runs.
std::vector<std::pair<int, int>> Runs(const QRegion& region, int y, int from, int to) {
  std::vector<std::pair<int, int>> runs;
  for (int x = from; x <= to; ++x) {
    if (!region.contains(QPoint(x, y))) continue;
    if (!runs.empty() && runs.back().second == x - 1)
      runs.back().second = x;
    else
      runs.push_back({x, x});
  }
  return runs;
}

TEST(EllipticRegionTest, SmallDiscsHoldTheWorkedPixels) {
  using Row = std::vector<std::pair<int, int>>;
  // A pixel belongs when its centre lies in the inscribed ellipse. In the
  // box (0, 0, 4, 4) the centre is (2, 2) and the radius 2: the corner pixel
  // (0, 0) has its centre 1.5 across and 1.5 down, 1.125 radii squared, and
  // is out; (1, 0) has 0.5 and 1.5, 0.625, and is in.
  const struct {
    Box box;
    std::vector<Row> rows;  // from the box's top row down
  } cases[] = {
      {{0, 0, 1, 1}, {{{0, 0}}}},
      // (0.5 / 1)^2 twice is 0.5: every pixel of the 2 x 2 box is in.
      {{0, 0, 2, 2}, {{{0, 1}}, {{0, 1}}}},
      // Corner centres at 1 / 1.5 across and down: 0.89, in.
      {{0, 0, 3, 3}, {{{0, 2}}, {{0, 2}}, {{0, 2}}}},
      {{0, 0, 4, 4}, {{{1, 2}}, {{0, 3}}, {{0, 3}}, {{1, 2}}}},
      // Corner centres at 2 / 2.5: 1.28, out; the next ones 0.8, in.
      {{0, 0, 5, 5}, {{{1, 3}}, {{0, 4}}, {{0, 4}}, {{0, 4}}, {{1, 3}}}},
      // The same disc anywhere, also left of and above the origin.
      {{-2, -2, 2, 2}, {{{-1, 0}}, {{-2, 1}}, {{-2, 1}}, {{-1, 0}}}},
      // A flat box: its corner centres lie at (2.5 / 3)^2 + 0.5^2 = 0.94.
      {{10, 20, 16, 22}, {{{10, 15}}, {{10, 15}}}},
      // A tall one, 2 across and 6 down: the top and bottom rows lie
      // (2.5 / 3)^2 + (0.5 / 1)^2 = 0.94 away and are whole.
      {{7, 3, 9, 9}, {{{7, 8}}, {{7, 8}}, {{7, 8}}, {{7, 8}}, {{7, 8}}, {{7, 8}}}},
  };
  for (const auto& c : cases) {
    const Box& b = c.box;
    SCOPED_TRACE(testing::Message() << b.x1 << "," << b.y1 << "," << b.x2 << "," << b.y2);
    const QRegion region = ws::EllipticRegion(b.x1, b.y1, b.x2, b.y2);
    ASSERT_EQ(static_cast<int>(c.rows.size()), b.y2 - b.y1);
    for (int y = b.y1 - 1; y <= b.y2; ++y) {
      const bool inside = y >= b.y1 && y < b.y2;
      const Row expected = inside ? c.rows[static_cast<std::size_t>(y - b.y1)] : Row{};
      EXPECT_EQ(Runs(region, y, b.x1 - 2, b.x2 + 1), expected) << "row " << y;
    }
  }
}

TEST(EllipticRegionTest, CoversExactlyThePixelsWhoseCentresLieInTheInscribedEllipse) {
  // The sizes the program uses (the button's 10 to 70 pixels and its centre,
  // the clock up to 600 across, the opening's discs) and boxes of odd shape.
  const Box boxes[] = {
      {0, 0, 45, 45}, {1, 1, 46, 46},   {0, 0, 26, 26},       {0, 0, 10, 10},
      {0, 0, 70, 70}, {0, 0, 400, 400}, {190, 190, 210, 210}, {0, 0, 7, 8},
      {3, 5, 40, 22}, {10, 10, 11, 40}, {-20, -9, 50, 30},    {0, 0, 600, 600},
  };
  for (const Box& b : boxes) {
    SCOPED_TRACE(testing::Message() << b.x1 << "," << b.y1 << "," << b.x2 << "," << b.y2);
    const QRegion region = ws::EllipticRegion(b.x1, b.y1, b.x2, b.y2);
    int wrong = 0, pixels = 0;
    for (int y = b.y1 - 2; y < b.y2 + 2; ++y) {
      for (int x = b.x1 - 2; x < b.x2 + 2; ++x) {
        const bool expected = InEllipse(x, y, b.x1, b.y1, b.x2, b.y2);
        wrong += region.contains(QPoint(x, y)) != expected;
        pixels += expected;
      }
    }
    EXPECT_EQ(wrong, 0);
    // Nothing of the region lies elsewhere.
    EXPECT_TRUE(QRect(b.x1, b.y1, b.x2 - b.x1, b.y2 - b.y1).contains(region.boundingRect()));
    int area = 0;
    for (const QRect& r : region) area += r.width() * r.height();
    EXPECT_EQ(area, pixels);
  }
}

TEST(EllipticRegionTest, CornersInAnyOrderGiveOneShapeAndAnEmptyBoxNone) {
  const QRegion reference = ws::EllipticRegion(5, 8, 50, 40);
  EXPECT_EQ(ws::EllipticRegion(50, 40, 5, 8), reference);
  EXPECT_EQ(ws::EllipticRegion(5, 40, 50, 8), reference);
  EXPECT_EQ(ws::EllipticRegion(50, 8, 5, 40), reference);
  EXPECT_TRUE(ws::EllipticRegion(5, 5, 5, 30).isEmpty());
  EXPECT_TRUE(ws::EllipticRegion(5, 5, 30, 5).isEmpty());
}

TEST(CaptionHeightTest, TheFramesTopWhereOneIsDrawnAndTheToolkitsTitleBarBeforeTheWindowShows) {
  QWidget framed;
  QWidget frameless(nullptr, Qt::FramelessWindowHint);
  // Not shown yet: the toolkit's title bar height, which no frame of 0 or 2
  // pixels would give.
  EXPECT_GT(ws::CaptionHeight(&framed), 2);
  EXPECT_GT(ws::CaptionHeight(), 2);
  framed.show();
  frameless.show();
  // The offscreen window system draws a frame of 2 pixels on every side of
  // a framed window and none round a frameless one.
  EXPECT_EQ(ws::CaptionHeight(&framed), 2);
  EXPECT_EQ(ws::CaptionHeight(&frameless), 0);
}

}  // namespace
