// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <numbers>

#include "TestSupport.h"
#include "core/SharedState.h"
#include "countdown/CdnDial.h"
#include "platform/Canvas.h"

namespace {

constexpr TColor kWakuIn = 0x00006000;
constexpr TColor kBack = 0x00F0F0F0;
constexpr TColor kSec = 0x00F0CAA6;
constexpr TColor kMin = 0x00FF00FF;
constexpr TColor kHour = 0x00800000;
constexpr TColor kSep = 0x00808080;

SharedState Colours() {
  SharedState s;
  s.color_waku_in = kWakuIn;
  s.color_cdbk = kBack;
  s.color_cdss = kSec;
  s.color_cdmm = kMin;
  s.color_cdhh = kHour;
  s.color_cdsp = kSep;
  return s;
}

QImage Dial(int size, int h, int m, int s) {
  QImage image(size, size, QImage::Format_RGB32);
  image.fill(Qt::black);
  Canvas canvas(image);
  PaintCdnDial(canvas, Colours(), h, m, s);
  return image;
}

TColor At(const QImage& image, int x, int y) { return FromQRgb(image.pixel(x, y)); }

// The pixel at a distance r from the centre (d, d), at an angle in degrees
// clockwise from 12 o'clock.
TColor Polar(const QImage& image, double r, double degrees) {
  const double d = image.height() / 2;
  const double phi = degrees * kPi / 180.0;
  return At(image, static_cast<int>(std::floor(d + r * std::sin(phi))),
            static_cast<int>(std::floor(d - r * std::cos(phi))));
}

TEST(CdnDialTest, StartPointsOfTheSectors) {
  struct Case {
    const char* name;
    double theta;
    QPoint p;
  };
  const Case cases[] = {
      {"seconds 1", 1 * kPi / 30, {66, 0}},     {"seconds 15", 15 * kPi / 30, {120, 59}},
      {"seconds 30", 30 * kPi / 30, {60, 120}}, {"seconds 45", 45 * kPi / 30, {0, 60}},
      {"seconds 59", 59 * kPi / 30, {53, 0}},   {"hours 1", 1 * kPi / 6, {90, 8}},
      {"hours 12", 12 * kPi / 6, {59, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CdnDialStartPoint(60, c.theta), c.p);
  }
}

// Each zone at its middle radius, between spokes (minute spokes every 6
// degrees, hour spokes every 30), for the 120-pixel dial and a 90-pixel one
// (d 45, t 15, w 3).
TEST(CdnDialTest, ZonesAndSectorsScaleWithTheImageHeight) {
  for (int size : {120, 90}) {
    SCOPED_TRACE(size);
    const int d = size / 2, t = d / 3, w = 12 * d / 180;
    ASSERT_EQ(size == 90 ? 3 : 4, w);
    const double hours_r = t / 2.0, minutes_r = 1.5 * t, seconds_r = (2 * t + d - w) / 2.0,
                 rim_r = d - w / 2.0;
    // 6 hours, 30 minutes, 30 seconds: the right half of every zone.
    const QImage half = Dial(size, 6, 30, 30);
    const QImage zero = Dial(size, 0, 0, 0);
    for (double deg : {15.0, 75.0, 105.0, 165.0}) {
      SCOPED_TRACE(deg);
      EXPECT_EQ(Polar(half, hours_r, deg), kHour);
      EXPECT_EQ(Polar(half, minutes_r, deg), kMin);
      EXPECT_EQ(Polar(half, seconds_r, deg), kSec);
      EXPECT_EQ(Polar(half, rim_r, deg), kWakuIn);
      EXPECT_EQ(Polar(half, hours_r, deg + 180), kBack);
      EXPECT_EQ(Polar(half, minutes_r, deg + 180), kBack);
      EXPECT_EQ(Polar(half, seconds_r, deg + 180), kBack);
      for (double r : {hours_r, minutes_r, seconds_r})
        EXPECT_EQ(Polar(zero, r, deg), kBack) << "no sector at zero, r " << r;
    }
    // The separators: spokes, and the rings between the zones.
    EXPECT_EQ(At(zero, d, d - static_cast<int>(seconds_r)), kSep);
    EXPECT_EQ(At(zero, d, d + static_cast<int>(minutes_r)), kSep);
    EXPECT_EQ(At(zero, d, d - static_cast<int>(hours_r)), kSep);
    EXPECT_EQ(At(zero, d, d - 2 * t - 1), kSep);
    EXPECT_EQ(At(zero, d, d - t - 1), kSep);
    // The corners outside the dial are the button face.
    EXPECT_EQ(At(zero, 0, 0), FromQRgb(ColorToRgb(clBtnFace)));
    EXPECT_EQ(At(zero, size - 1, size - 1), FromQRgb(ColorToRgb(clBtnFace)));
  }
}

TEST(CdnDialTest, FifteenSecondsFillTheTopRightQuarterOfTheSecondsRing) {
  const QImage image = Dial(120, 0, 0, 15);
  for (int deg = 3; deg < 360; deg += 6) {
    SCOPED_TRACE(deg);
    EXPECT_EQ(Polar(image, 48, deg), deg < 90 ? kSec : kBack);
    EXPECT_EQ(Polar(image, 30, deg), kBack);
  }
  for (int deg = 15; deg < 360; deg += 30) EXPECT_EQ(Polar(image, 10, deg), kBack) << deg;
}

TEST(CdnDialTest, TwelveHoursLeaveTheSliverLeftOfTwelve) {
  const QImage twelve = Dial(120, 12, 0, 0);
  for (int deg = 15; deg < 360; deg += 30) EXPECT_EQ(Polar(twelve, 10, deg), kHour) << deg;
  // The sector's start edge, the ray to (59, 0), runs in column 59 beside
  // the 12 o'clock spoke in column 60 down to the middle of the disc, with
  // the hours colour left of it: the sector ends just short of 12 o'clock.
  const QImage none = Dial(120, 0, 0, 0);
  for (int y = 41; y < 50; ++y) {
    SCOPED_TRACE(y);
    EXPECT_EQ(At(twelve, 60, y), kSep);
    EXPECT_EQ(At(twelve, 59, y), kSep);
    EXPECT_EQ(At(twelve, 58, y), kHour);
    EXPECT_EQ(At(none, 59, y), kBack);
  }
  // One hour less leaves the whole twelfth hour empty.
  const QImage eleven = Dial(120, 11, 0, 0);
  EXPECT_EQ(Polar(eleven, 10, 345), kBack);
  EXPECT_EQ(Polar(eleven, 10, 315), kHour);
}

// A sector only paints its zone's background; where it meets the zone's
// edge, its outline is the separator colour for minutes and hours and the
// seconds colour for seconds.
TEST(CdnDialTest, SectorOutlines) {
  const QImage zero = Dial(120, 0, 0, 0);
  struct Case {
    const char* name;
    int h, m, s;
    TColor fill, outline_over;  // outline_over: the zone edge's colour it paints over
  };
  const Case cases[] = {
      {"seconds", 0, 0, 15, kSec, kWakuIn},
      {"minutes", 0, 15, 0, kMin, kSep},
      {"hours", 3, 0, 0, kHour, kSep},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage image = Dial(120, c.h, c.m, c.s);
    int filled = 0, outline_changed = 0;
    for (int y = 0; y < 120; ++y) {
      for (int x = 0; x < 120; ++x) {
        const TColor before = At(zero, x, y), after = At(image, x, y);
        if (before == after) continue;
        if (before == kBack && after == c.fill) {
          ++filled;
        } else if (before == c.outline_over && after == c.fill) {
          ++outline_changed;
        } else {
          EXPECT_TRUE(before == kBack && after == kSep)
              << "(" << x << "," << y << ") " << std::hex << before << " -> " << after;
        }
      }
    }
    EXPECT_GT(filled, 100);
    if (c.fill == kSec)
      EXPECT_GT(outline_changed, 20) << "the seconds sector's edge is in its own colour";
    else
      EXPECT_EQ(outline_changed, 0) << "the separator-coloured edge stays";
  }
}

}  // namespace

namespace {

// Nothing of the minutes colour strays into the ring round the hours disc.
TEST(CdnDialTest, HoursRingHoldsNoMinutesColour) {
  for (int m : {15, 45, 59}) {
    const QImage image = Dial(120, 3, m, 49);
    for (int y = 38; y < 83; ++y)
      for (int x = 38; x < 83; ++x)
        if ((x - 59.5) * (x - 59.5) + (y - 59.5) * (y - 59.5) < 20.5 * 20.5) {
          EXPECT_NE(At(image, x, y), kMin) << m << " min at (" << x << "," << y << ")";
        }
  }
}

}  // namespace
