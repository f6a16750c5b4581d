// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "TestSupport.h"
#include "face/FaceGeometry.h"

namespace {

// Checks the numbers from which the clock face is drawn. PrepareFaceGeometry fills hand sizes,
// insets and the tables of hour marks and minute dots from a radius and a dial kind, and HandKite
// turns an angle and a hand's sizes into four corner points. Some tests pin exact integers, others
// check the layout by distance and angle with a small tolerance. The tables are not rewritten on
// every call, so several tests prepare one geometry twice or fill it beforehand to see what is
// left alone.
struct GeometryCase {
  int a;
  int hh_tip, hh_tail, hh_half;
  int mm_tip, mm_tail, mm_half;
  int ss_tip, ss_tail, ss_half;
  int waku_inset, ban_inset;
};

// Fractions are cut, not rounded: the dial's inset of 12 x 200 / 180 = 13.3 gives 13, and at
// radius 100 the 6.67 gives 6.
const GeometryCase kGeometryCases[] = {
    {100, 55, 7, 6, 83, 11, 4, 88, 11, 2, 4, 6},
    {200, 111, 15, 12, 166, 22, 8, 177, 22, 4, 8, 13},
    {300, 166, 23, 18, 250, 33, 13, 266, 33, 6, 13, 20},
};

TEST(FaceGeometryTest, HandAndInsetFieldsFollowTheRadius) {
  for (const GeometryCase& c : kGeometryCases) {
    // Hands and insets must not depend on the dial kind; only the mark tables do.
    for (int facepic : {0, 1, 2}) {
      SCOPED_TRACE(testing::Message() << "a=" << c.a << " facepic=" << facepic);
      FaceGeometry g;
      PrepareFaceGeometry(g, c.a, facepic);
      EXPECT_EQ(g.hh_tip, c.hh_tip);
      EXPECT_EQ(g.hh_tail, c.hh_tail);
      EXPECT_EQ(g.hh_half, c.hh_half);
      EXPECT_EQ(g.mm_tip, c.mm_tip);
      EXPECT_EQ(g.mm_tail, c.mm_tail);
      EXPECT_EQ(g.mm_half, c.mm_half);
      EXPECT_EQ(g.ss_tip, c.ss_tip);
      EXPECT_EQ(g.ss_tail, c.ss_tail);
      EXPECT_EQ(g.ss_half, c.ss_half);
      EXPECT_EQ(g.waku_inset, c.waku_inset);
      EXPECT_EQ(g.ban_inset, c.ban_inset);
    }
  }
}

TEST(FaceGeometryTest, MarkTablesAtRadius200) {
  FaceGeometry g;
  PrepareFaceGeometry(g, 200, 0);
  // A mark holds the two ends of a line, a dot two opposite corners in no fixed order. Offsets are
  // cut before they are applied to the centre: the 12 o'clock mark ends at 200 - 183 = 17 and 200
  // - 161 = 39, although 200 - 161.67 would be 38.33.
  EXPECT_EQ(g.hour_marks[0], (FaceBox{200, 17, 200, 39}));
  EXPECT_EQ(g.hour_marks[1], (FaceBox{291, 42, 283, 56}));
  EXPECT_EQ(g.hour_marks[3], (FaceBox{383, 200, 361, 200}));
  EXPECT_EQ(g.minute_dots[1], (FaceBox{216, 24, 221, 19}));
  EXPECT_EQ(g.minute_dots[7], (FaceBox{318, 69, 322, 65}));
}

// The marks stand on their hour's ray, reaching from a - A inwards; the ones
// at 12, 3, 6 and 9 o'clock reach further in. The dots are small and sit on a
// circle of radius a - 1.2 A.
TEST(FaceGeometryTest, MarksAndDotsLieWhereTheFaceNeedsThem) {
  for (int a : {100, 150, 200, 250, 300}) {
    SCOPED_TRACE(testing::Message() << "a=" << a);
    FaceGeometry g;
    PrepareFaceGeometry(g, a, 0);
    const double A = 15.0 * a / 180.0;
    for (int i = 0; i < 12; ++i) {
      const FaceBox& m = g.hour_marks[i];
      const double outer = std::hypot(m.x1 - a, m.y1 - a);
      const double inner = std::hypot(m.x2 - a, m.y2 - a);
      EXPECT_NEAR(outer, a - A, 1.5) << "mark " << i;
      EXPECT_NEAR(inner, i % 3 == 0 ? a - 2.3 * A : a - 2 * A, 1.5) << "mark " << i;
      // With x first and the upward distance second, atan2 yields a clockwise bearing from 12
      // o'clock. It turns negative on the left half, so remainder folds the difference: mark 9
      // gives -90 degrees against 270, which counts as equal.
      const double bearing = std::atan2(m.x1 - a, a - m.y1);
      EXPECT_NEAR(std::remainder(bearing - i * kPi / 6, 2 * kPi), 0.0, 0.02) << "mark " << i;
    }
    for (int i = 0; i < 60; ++i) {
      // Every fifth minute carries an hour mark and has no dot entry to check.
      if (i % 5 == 0) continue;
      const FaceBox& d = g.minute_dots[i];
      const double cx = (d.x1 + d.x2) / 2.0;
      const double cy = (d.y1 + d.y2) / 2.0;
      EXPECT_NEAR(std::hypot(cx - a, cy - a), a - 1.2 * A, 1.5) << "dot " << i;
      EXPECT_NEAR(std::abs(d.x2 - d.x1), 4.0 * a / 180, 1.01) << "dot " << i;
      EXPECT_NEAR(std::abs(d.y2 - d.y1), 4.0 * a / 180, 1.01) << "dot " << i;
    }
  }
}

TEST(FaceGeometryTest, MinuteDotsOnlyAboveRadius90) {
  // No real box has these values, so an entry that still holds them was not written.
  const FaceBox sentinel{-1, -2, -3, -4};
  FaceGeometry small;
  small.minute_dots.fill(sentinel);
  PrepareFaceGeometry(small, 90, 0);
  for (int i = 0; i < 60; ++i) EXPECT_EQ(small.minute_dots[i], sentinel) << "dot " << i;
  EXPECT_NE(small.hour_marks[0], FaceBox{});

  FaceGeometry fresh;
  PrepareFaceGeometry(fresh, 90, 0);
  for (int i = 0; i < 60; ++i) EXPECT_EQ(fresh.minute_dots[i], FaceBox{}) << "dot " << i;

  FaceGeometry big;
  big.minute_dots.fill(sentinel);
  // 91 is the smallest whole radius that gets dots; even then the entries at multiples of five
  // stay untouched.
  PrepareFaceGeometry(big, 91, 0);
  for (int i = 0; i < 60; ++i) {
    if (i % 5 == 0) {
      EXPECT_EQ(big.minute_dots[i], sentinel) << "dot " << i;
    } else {
      EXPECT_NE(big.minute_dots[i], sentinel) << "dot " << i;
    }
  }
}

TEST(FaceGeometryTest, PictureDialKeepsTheOldMarkTables) {
  FaceGeometry g;
  PrepareFaceGeometry(g, 200, 0);
  const auto marks = g.hour_marks;
  const auto dots = g.minute_dots;
  // Kind 1 updates the hands for radius 300 but leaves both tables as they were for radius 200.
  PrepareFaceGeometry(g, 300, 1);
  EXPECT_EQ(g.hh_tip, 166);
  EXPECT_EQ(g.hour_marks, marks);
  EXPECT_EQ(g.minute_dots, dots);
  PrepareFaceGeometry(g, 300, 2);
  // Kind 2 fills the tables again. The unit is 15 x 300 / 180 = 25, so the 3 o'clock mark runs
  // from 300 - 25 = 275 in to 300 - 57.5, cut to 242.
  EXPECT_EQ(g.hour_marks[3], (FaceBox{300 + 275, 300, 300 + 242, 300}));
}

struct KiteCase {
  const char* name;
  // Radians clockwise from 12 o'clock.
  double theta;
  int tip, tail, half;
  std::array<QPoint, 4> expected;  // tail, left, tip, right
};

TEST(FaceGeometryTest, HandKiteVertices) {
  const KiteCase cases[] = {
      {"hour at 3:00", kPi / 2, 111, 15, 12, {{{185, 200}, {200, 188}, {311, 200}, {200, 212}}}},
      {"minute at 3:00", 0.0, 166, 22, 8, {{{200, 222}, {192, 200}, {200, 34}, {208, 200}}}},
      {"hour at 6:00", kPi, 111, 15, 12, {{{200, 185}, {212, 200}, {200, 311}, {188, 200}}}},
      {"second at 0:45",
       3 * kPi / 2,
       177,
       22,
       4,
       {{{222, 200}, {200, 204}, {23, 200}, {200, 196}}}},
  };
  for (const KiteCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Left and right are meant looking from the centre to the tip. At 3 o'clock the tip is at 200
    // + 111 = 311, the tail at 200 - 15 = 185, and left is up, at y = 200 - 12 = 188.
    const auto kite = HandKite(c.theta, c.tip, c.tail, c.half, 200, 200);
    for (int v = 0; v < 4; ++v) EXPECT_EQ(kite[v], c.expected[v]) << "vertex " << v;
  }
}

TEST(FaceGeometryTest, HandKiteMovesWithItsCentre) {
  // A slanted angle makes the offsets fractional, so the test also shows that rounding does not
  // depend on where the centre is.
  const double theta = 1.234;
  const auto base = HandKite(theta, 100, 20, 9, 200, 200);
  const auto moved = HandKite(theta, 100, 20, 9, 205, 205);
  for (int v = 0; v < 4; ++v) EXPECT_EQ(moved[v], base[v] + QPoint(5, 5));
}

}  // namespace
