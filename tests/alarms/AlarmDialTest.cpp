// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>

#include "TestSupport.h"
#include "alarms/AlarmDial.h"
#include "core/SharedState.h"
#include "platform/Canvas.h"

namespace {

using Quad = std::array<QPoint, 4>;

TEST(AlarmDialTest, HandsAtTheWorkedTimes) {
  const struct {
    int h, m;
    Quad hour, minute;
  } cases[] = {
      {3, 0, {{{47, 50}, {50, 47}, {77, 50}, {50, 53}}}, {{{50, 55}, {48, 50}, {50, 9}, {52, 50}}}},
      {22,
       30,
       {{{52, 52}, {48, 52}, {31, 31}, {52, 48}}},
       {{{50, 45}, {52, 50}, {50, 91}, {48, 50}}}},
  };
  for (const auto& c : cases) {
    const DialHands hands = DialHandsAt(c.h, c.m);
    EXPECT_EQ(hands.hour, c.hour) << c.h << ":" << c.m;
    EXPECT_EQ(hands.minute, c.minute) << c.h << ":" << c.m;
  }
  // A minute of -1 points 6 degrees before 12: sin = -0.1045, cos = 0.9945,
  // so the tip is (50 + T(-4.29), 50 - T(40.77)), the tail
  // (50 - T(-0.52), 50 + T(4.97)) and the sides (50 -+ T(1.99), 50 -+ T(-0.21)).
  EXPECT_EQ(DialHandsAt(0, -1).minute, (Quad{{{50, 54}, {49, 50}, {46, 10}, {51, 50}}}));
  // At 7:45 the hour hand stands three quarters of the way from 7 to 8
  // (232.5 degrees: sin = -0.7934, cos = -0.6088): the tip is
  // (50 + T(-21.42), 50 - T(-16.44)).
  EXPECT_EQ(DialHandsAt(7, 45).hour[2], QPoint(29, 66));
  // The afternoon draws the same hands as the morning.
  EXPECT_EQ(DialHandsAt(15, 0).hour, DialHandsAt(3, 0).hour);
  EXPECT_EQ(DialHandsAt(15, 0).minute, DialHandsAt(3, 0).minute);
}

TEST(AlarmDialTest, FaceColourAndLabelFollowTheHour) {
  const struct {
    int hour;
    TColor face, outline;
    const char* label;
  } cases[] = {
      {11, 0x00C08000, 0x007F3FFF, "AM"}, {12, clTeal, 0x007F7FFF, "PM"},
      {0, 0x00C08000, 0x007F3FFF, "AM"},  {-1, clTeal, 0x007F7FFF, "PM"},
      {23, clTeal, 0x007F7FFF, "PM"},     {24, clTeal, 0x007F7FFF, "PM"},
  };
  for (const auto& c : cases) {
    const DialFace f = DialFaceFor(c.hour);
    EXPECT_EQ(f.face, c.face) << c.hour;
    EXPECT_EQ(f.outline, c.outline) << c.hour;
    EXPECT_EQ(f.label, c.label) << c.hour;
  }
}

QImage Paint(TColor background, int h, int m) {
  const SharedState state;
  QImage picture(kDialSize, kDialSize, QImage::Format_RGB32);
  Canvas canvas(picture);
  PaintAlarmDial(canvas, state, background, h, m);
  return picture;
}

TEST(AlarmDialTest, PaintsRingsMarksHandsAndAxis) {
  const SharedState s;
  const QImage p = Paint(clCream, 3, 0);
  const struct {
    int x, y;
    TColor c;
  } probes[] = {
      {0, 0, clCream},      {99, 99, clCream},       {50, 0, s.color_waku_out},
      {20, 50, 0x00C08000}, {50, 7, s.color_memori}, {92, 50, s.color_memori},
      {65, 50, s.color_hh}, {50, 25, s.color_mm},    {50, 50, s.color_jiku},
      {30, 70, 0x00C08000},
  };
  for (const auto& pr : probes)
    EXPECT_EQ(p.pixel(pr.x, pr.y) & 0xFFFFFF, Rgb(pr.c)) << pr.x << "," << pr.y;
  // The inner ring: one pixel wide between the outer ring and the face.
  int inner = 0;
  for (int y = 0; y < kDialSize; ++y)
    for (int x = 0; x < kDialSize; ++x) inner += (p.pixel(x, y) & 0xFFFFFF) == Rgb(s.color_waku_in);
  EXPECT_GT(inner, 150);
}

TEST(AlarmDialTest, SetAndReleasedDifferOnlyInTheCorners) {
  const QImage set = Paint(clCream, 8, 20);
  const QImage off = Paint(clBtnFace, 8, 20);
  int differ = 0;
  for (int y = 0; y < kDialSize; ++y)
    for (int x = 0; x < kDialSize; ++x) {
      if (set.pixel(x, y) == off.pixel(x, y)) continue;
      ++differ;
      EXPECT_EQ(set.pixel(x, y) & 0xFFFFFF, Rgb(clCream));
      EXPECT_EQ(off.pixel(x, y) & 0xFFFFFF, Rgb(clBtnFace));
      EXPECT_GT(std::hypot(x + 0.5 - 50, y + 0.5 - 50), 48.0) << x << "," << y;
    }
  EXPECT_GT(differ, 4 * 400);  // each corner is about 537 pixels
}

}  // namespace
