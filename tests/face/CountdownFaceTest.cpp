// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <numbers>
#include <vector>

#include "TestSupport.h"
#include "core/SharedState.h"
#include "face/CountdownFace.h"
#include "face/FaceGeometry.h"
#include "platform/Canvas.h"

namespace {

// Checks the countdown in two stages: first the arithmetic that turns a target and a current time
// into hours, minutes and seconds, then the face drawn from it. The drawing tests render into a
// picture in memory and compare single pixels with the colours set in the shared state. Render
// prepares the geometry and draws, At turns a radius and a clockwise angle into a pixel, and
// ExpectProbes compares a list of such pixels. The spin step lives in the fixture and is handed to
// each drawing, which may advance it, so tests of the turning pattern set it before they render.
struct RemainingCase {
  const char* name;
  TDateTime target;
  TDateTime now;
  int hours, minutes, seconds;
};

TEST(CountdownRemainingTest, HoursMinutesSecondsModuloOneDay) {
  const TDateTime ten = EncodeTime(10, 0, 0);
  // The expected values pin the rules. The date of now is dropped, so 10:00 on day 45000 is still
  // 30 minutes before 10:30. The sign is dropped, so 3723 seconds past the target reads 1:02:03.
  // Whole days are dropped, so 86405 seconds leave 5. Rounding to milliseconds comes before
  // cutting to seconds: 59.9997 becomes 60.000 and reads one minute, while 59.9 stays at 59.
  const RemainingCase cases[] = {
      {"preview one tick after showing", AddSeconds(ten, 3 * 3600 + 45 * 60 + 50),
       AddSeconds(ten, 0.2), 3, 45, 49},
      {"seconds are cut", AddSeconds(ten, 59.9), ten, 0, 0, 59},
      {"a fraction of a millisecond rounds", AddSeconds(ten, 59.9997), ten, 0, 1, 0},
      {"ten minutes", AddSeconds(ten, 600), ten, 0, 10, 0},
      {"at the target", ten, ten, 0, 0, 0},
      {"one second past counts up", ten, AddSeconds(ten, 1), 0, 0, 1},
      {"long past", ten, AddSeconds(ten, 3723), 1, 2, 3},
      {"twelve hours", AddSeconds(ten, 12 * 3600), ten, 12, 0, 0},
      {"across midnight", 1.0 + EncodeTime(0, 10, 0), EncodeTime(23, 55, 0), 0, 15, 0},
      {"after midnight", 1.0 + EncodeTime(0, 10, 0), EncodeTime(0, 5, 0), 0, 5, 0},
      {"now carries a date", EncodeTime(10, 30, 0), 45000.0 + ten, 0, 30, 0},
      {"more than a day away", AddSeconds(ten, 86400 + 5), ten, 0, 0, 5},
  };
  for (const RemainingCase& c : cases) {
    SCOPED_TRACE(c.name);
    const RemainingTime r = CountdownRemaining(c.target, c.now);
    EXPECT_EQ(r.hours, c.hours);
    EXPECT_EQ(r.minutes, c.minutes);
    EXPECT_EQ(r.seconds, c.seconds);
  }
}

// No two of these colours are equal, so an exact comparison tells which part of the face covers a
// pixel. The separator and its outline differ by only one step per channel, which rules out
// comparing with a tolerance.
constexpr TColor kWakuOut = 0x00000060;
constexpr TColor kWakuIn = 0x00006000;
constexpr TColor kSep = 0x00808080;
constexpr TColor kSepOutline = 0x007F7F7F;  // the separators' contrast colour
constexpr TColor kBack = 0x00F0F0F0;
constexpr TColor kSecRing = 0x00F0CAA6;
constexpr TColor kMinRing = 0x00FF00FF;
constexpr TColor kHourRing = 0x00800000;

// Seconds are shown in the outer ring, minutes in the middle one and hours in the inner disc. A
// failed probe prints the enumerator's number, 0 to 2 in this order.
enum class Ring { Outer, Middle, Inner };

// Probe radii halfway inside each ring of a face of radius 200.
double ProbeRadius(Ring ring) {
  // These radii hold for a face of radius 200 only. The seconds ring there runs from about 142 to
  // 182, so 162 is its middle; at another size a probe could land in a different ring.
  switch (ring) {
    case Ring::Outer:
      return 162;
    case Ring::Middle:
      return 105;
    case Ring::Inner:
      return 40;
  }
  return 0;
}

// The angles avoid the separators. In the outer and middle rings they are 3 more than a multiple
// of 6, midway between two spokes; in the inner disc they are 15 more than a multiple of 30,
// midway between two hour lines.
struct Probe {
  Ring ring;
  int degrees;  // clockwise from 12 o'clock
  TColor expected;
};

class CountdownFaceTest : public testing::Test {
 protected:
  // The radius must stay 200 for tests that use ProbeRadius.
  CountdownFaceTest() {
    state.tokei_size = 200;
    state.color_waku_out = kWakuOut;
    state.color_waku_in = kWakuIn;
    state.color_cdsp = kSep;
    state.color_cdbk = kBack;
    state.color_cdss = kSecRing;
    state.color_cdmm = kMinRing;
    state.color_cdhh = kHourRing;
  }

  // Draws one frame at the state's current radius. The black ground differs from the colours
  // probed for, so a part left undrawn fails its probe. While alarm_shown is set, each call also
  // moves spin_step on.
  QImage Render(TDateTime target, TDateTime now) {
    const int a = state.tokei_size;
    FaceGeometry g;
    PrepareFaceGeometry(g, a, state.facepic);
    QImage image(2 * a, 2 * a, QImage::Format_RGB32);
    image.fill(Qt::black);
    Canvas canvas(image);
    DrawCountdownFace(canvas, state, g, target, now, spin_step);
    return image;
  }

  // Angle 0 points up and grows clockwise, hence sine for x and minus cosine for y. Radius 162 at
  // 3 degrees in a 400 pixel picture gives x = 200 + 8.48 and y = 200 - 161.78, that is pixel
  // (208, 38). The mask removes the alpha byte, which the expected colours lack.
  static QRgb At(const QImage& image, double r, double degrees) {
    const double a = image.width() / 2;
    const double phi = degrees * kPi / 180;
    return image.pixel(static_cast<int>(std::lround(a + r * std::sin(phi))),
                       static_cast<int>(std::lround(a - r * std::cos(phi)))) &
           0xFFFFFF;
  }

  static void ExpectProbes(const QImage& image, const std::vector<Probe>& probes) {
    for (const Probe& p : probes) {
      EXPECT_EQ(At(image, ProbeRadius(p.ring), p.degrees), Rgb(p.expected))
          << "ring " << static_cast<int>(p.ring) << " at " << p.degrees << " degrees";
    }
  }

  SharedState state;
  // Kept outside Render so that it carries over from one frame to the next.
  std::uint16_t spin_step = 1;
};

struct FaceCase {
  const char* name;
  TDateTime target;
  TDateTime now;
  std::vector<Probe> probes;
};

TEST_F(CountdownFaceTest, SectorsShowTheRemainingTime) {
  const TDateTime ten = EncodeTime(10, 0, 0);
  // Probes stand on both sides of each sector's end. For 3:45:49 the minutes end at 45 x 6 = 270
  // degrees, between 267 and 273, and the seconds at 49 x 6 = 294, between 291 and 297. The hours
  // fill whole slices only: they end at 3 x 30 = 90, not at the 112.5 of a creeping hour hand, so
  // 105 is background.
  const FaceCase cases[] = {
      {"preview 3:45:49",
       AddSeconds(ten, 3 * 3600 + 45 * 60 + 50),
       AddSeconds(ten, 0.2),
       {{Ring::Inner, 15, kHourRing},
        {Ring::Inner, 75, kHourRing},
        {Ring::Inner, 105, kBack},
        {Ring::Inner, 345, kBack},
        {Ring::Middle, 3, kMinRing},
        {Ring::Middle, 267, kMinRing},
        {Ring::Middle, 273, kBack},
        {Ring::Middle, 357, kBack},
        {Ring::Outer, 3, kSecRing},
        {Ring::Outer, 291, kSecRing},
        {Ring::Outer, 297, kBack},
        {Ring::Outer, 357, kBack}}},
      {"ten minutes",
       AddSeconds(ten, 600),
       ten,
       {{Ring::Outer, 3, kBack},
        {Ring::Outer, 93, kBack},
        {Ring::Outer, 273, kBack},
        {Ring::Middle, 3, kMinRing},
        {Ring::Middle, 33, kMinRing},
        {Ring::Middle, 57, kMinRing},
        {Ring::Middle, 63, kBack},
        {Ring::Middle, 183, kBack},
        {Ring::Middle, 357, kBack},
        {Ring::Inner, 15, kBack},
        {Ring::Inner, 195, kBack}}},
      {"across midnight, 15 minutes",
       1.0 + EncodeTime(0, 10, 0),
       EncodeTime(23, 55, 0),
       {{Ring::Middle, 87, kMinRing}, {Ring::Middle, 93, kBack}, {Ring::Inner, 15, kBack}}},
      {"twelve hours",
       AddSeconds(ten, 12 * 3600),
       ten,
       {{Ring::Inner, 15, kHourRing},
        {Ring::Inner, 105, kHourRing},
        {Ring::Inner, 195, kHourRing},
        {Ring::Inner, 285, kHourRing},
        {Ring::Inner, 345, kHourRing},
        {Ring::Middle, 33, kBack},
        {Ring::Outer, 3, kBack}}},
      {"at the target",
       ten,
       ten,
       {{Ring::Outer, 3, kBack},
        {Ring::Outer, 183, kBack},
        {Ring::Middle, 3, kBack},
        {Ring::Middle, 183, kBack},
        {Ring::Inner, 15, kBack},
        {Ring::Inner, 195, kBack}}},
      {"one second past",
       ten,
       AddSeconds(ten, 1),
       {{Ring::Outer, 3, kSecRing}, {Ring::Outer, 9, kBack}, {Ring::Outer, 357, kBack}}},
  };
  for (const FaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectProbes(Render(c.target, c.now), c.probes);
  }
  EXPECT_EQ(spin_step, 1) << "only a firing slot's showing turns the pattern";
}

TEST_F(CountdownFaceTest, FramesAndTheMinuteRingOutline) {
  const QImage image = Render(EncodeTime(10, 0, 0), EncodeTime(10, 0, 0));
  EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF, Rgb(clWhite));
  // At radius 200 the two insets are 8 and 13 pixels. Going down from the top edge, row 3
  // therefore lies in the outer frame, row 10 in the inner frame and row 15 just inside both.
  EXPECT_EQ(image.pixel(200, 3) & 0xFFFFFF, Rgb(kWakuOut));
  EXPECT_EQ(image.pixel(200, 10) & 0xFFFFFF, Rgb(kWakuIn));
  EXPECT_EQ(image.pixel(200, 15) & 0xFFFFFF, Rgb(kSep));
  EXPECT_EQ(At(image, 175, 3), Rgb(kBack));

  // Going outwards between two spokes: the minute ring's border, then a thin
  // ring in the separators' contrast colour, then the seconds ring.
  int outline = 0;
  // Only the outline's thickness along the ray is checked, not its exact radius, which leaves room
  // for rounding.
  for (int r = 134; r <= 150; ++r) {
    if (At(image, r, 3) == Rgb(kSepOutline)) ++outline;
  }
  EXPECT_GE(outline, 1);
  EXPECT_LE(outline, 4);
  EXPECT_EQ(At(image, 137, 3), Rgb(kSep));
  EXPECT_EQ(At(image, 150, 3), Rgb(kBack));
}

// Height of the run of separator pixels crossing the 3 o'clock spoke at x.
int SpokeWidthAt(const QImage& image, int x) {
  // Counts separator pixels in the eleven rows around the centre row. The tightest probe is the
  // minute ring at a = 149, 77 pixels from the centre, where the next spoke is 77 x sin 6 = 8
  // pixels away.
  const int a = image.height() / 2;
  int run = 0;
  // Neighbouring spokes stay more than 5 pixels away at the probed radii.
  for (int y = a - 5; y <= a + 5; ++y) {
    if ((image.pixel(x, y) & 0xFFFFFF) == Rgb(kSep)) ++run;
  }
  return run;
}

TEST_F(CountdownFaceTest, SpokesAreWiderFromRadius150) {
  struct WidthCase {
    int a;
    int width;
  };
  // 149 and 150 stand on either side of the change in width; 300 shows that the width does not go
  // on growing with the radius.
  for (const WidthCase& c : {WidthCase{149, 2}, WidthCase{150, 4}, WidthCase{300, 4}}) {
    SCOPED_TRACE(testing::Message() << "a=" << c.a);
    state.tokei_size = c.a;
    const QImage image = Render(EncodeTime(10, 0, 0), EncodeTime(10, 0, 0));
    const int t = c.a / 3;
    // Both positions are the middle of their ring on the 3 o'clock ray. For a = 150, t is 50: the
    // seconds ring spans 110 to 135, giving x = 150 + 122, and the minute ring spans 57 to 100,
    // giving x = 150 + 78.
    const int seconds_ring = c.a + (2 * t + 10 + (c.a - 12 * c.a / 180 - 5)) / 2;
    const int minute_ring = c.a + (t + 7 + 2 * t) / 2;
    EXPECT_EQ(SpokeWidthAt(image, seconds_ring), c.width);
    EXPECT_EQ(SpokeWidthAt(image, minute_ring), c.width);
    // The hour disc's lines are always 4 wide.
    EXPECT_EQ(SpokeWidthAt(image, c.a + t / 2), 4);
  }
}

TEST_F(CountdownFaceTest, SpinStepRunsOneToSixtyAndWraps) {
  state.showing.alarm_shown = true;
  const TDateTime now = EncodeTime(10, 0, 0);
  spin_step = 1;
  // These 59 frames take the step from 1 to 60; the sixtieth frame, after the loop, brings it back
  // to 1.
  for (int expected = 2; expected <= 60; ++expected) {
    Render(now, now);
    ASSERT_EQ(spin_step, expected);
  }
  Render(now, now);
  EXPECT_EQ(spin_step, 1);
}

struct SpinCase {
  std::uint16_t spin_before;
  std::vector<Probe> probes;
};

TEST_F(CountdownFaceTest, TurningPatternWhileAlarmShown) {
  state.showing.alarm_shown = true;
  // Ten minutes and five seconds left: the seconds still count, the minute
  // and hour rings turn instead of showing the time.
  const TDateTime now = EncodeTime(10, 0, 0);
  // The 5 seconds fill the outer ring up to 30 degrees, so 27 is coloured and 33 is not. Ten
  // minutes would colour 33 in the middle ring as well, so background there shows that the ring
  // has stopped telling the time.
  const TDateTime target = AddSeconds(now, 605);
  // k is the step before the frame and q the advanced step divided by 5. The minute ring colours
  // its k-th slice of 6 degrees and the one opposite: k = 5 covers 24 to 30 degrees, hence 27 and
  // 207. For q = 2 and 3 the hour slices whose number, counted from 1 after 12 o'clock, is a
  // multiple of q are coloured: q = 3 gives slices 3, 6, 9 and 12, probed at 75, 165, 255 and 345.
  const SpinCase cases[] = {
      {1,  // k = 1; q = 2 div 5 = 0: only the slice before 12 o'clock
       {{Ring::Middle, 3, kMinRing},
        {Ring::Middle, 183, kMinRing},
        {Ring::Middle, 9, kBack},
        {Ring::Middle, 33, kBack},
        {Ring::Middle, 93, kBack},
        {Ring::Middle, 177, kBack},
        {Ring::Middle, 189, kBack},
        {Ring::Inner, 345, kHourRing},
        {Ring::Inner, 15, kBack},
        {Ring::Inner, 195, kBack},
        {Ring::Outer, 27, kSecRing},
        {Ring::Outer, 33, kBack}}},
      {5,  // k = 5; q = 1: eleven slices from 12 o'clock round to 11 o'clock
       {{Ring::Middle, 27, kMinRing},
        {Ring::Middle, 207, kMinRing},
        {Ring::Middle, 3, kBack},
        {Ring::Inner, 15, kHourRing},
        {Ring::Inner, 165, kHourRing},
        {Ring::Inner, 315, kHourRing},
        {Ring::Inner, 345, kBack}}},
      {10,  // q = 2: every other slice
       {{Ring::Inner, 45, kHourRing},
        {Ring::Inner, 105, kHourRing},
        {Ring::Inner, 345, kHourRing},
        {Ring::Inner, 15, kBack},
        {Ring::Inner, 75, kBack},
        {Ring::Inner, 315, kBack}}},
      {14,  // q = 3
       {{Ring::Inner, 75, kHourRing},
        {Ring::Inner, 165, kHourRing},
        {Ring::Inner, 255, kHourRing},
        {Ring::Inner, 345, kHourRing},
        {Ring::Inner, 15, kBack},
        {Ring::Inner, 105, kBack}}},
      {59,  // k = 59 -> advanced to 60; q = 12: the slice before 12 again
       {{Ring::Middle, 351, kMinRing},
        {Ring::Middle, 171, kMinRing},
        {Ring::Inner, 345, kHourRing},
        {Ring::Inner, 15, kBack},
        {Ring::Inner, 195, kBack}}},
  };
  for (const SpinCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "spin_step=" << c.spin_before);
    // Set for each case, because the previous Render has advanced it.
    spin_step = c.spin_before;
    ExpectProbes(Render(target, now), c.probes);
  }
}

// At scale 2 a countdown face of logical radius 150 is the face of radius
// 300 with its fixed offsets and widths doubled: rings and sectors lie on
// the same circles, and only the narrow bands of those widths differ.
TEST_F(CountdownFaceTest, DeviceDrawingIsTheDoubledRadiusWithFixedWidthsScaled) {
  const TDateTime now = EncodeTime(10, 0, 0);
  const TDateTime target = EncodeTime(12, 23, 45);
  state.tokei_size = 300;
  const QImage doubled = Render(target, now);
  state.tokei_size = 150;
  FaceGeometry g;
  // The geometry takes the device radius 300 while the state keeps the logical 150; the last
  // argument of the drawing call carries the same 300 with the scale.
  PrepareFaceGeometry(g, 300, state.facepic);
  QImage device(600, 600, QImage::Format_RGB32);
  spin_step = 1;
  {
    Canvas canvas(device);
    DrawCountdownFace(canvas, state, g, target, now, spin_step, {300, 2.0});
  }
  int differing = 0;
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 600; ++x) differing += device.pixel(x, y) != doubled.pixel(x, y);
  }
  // Mostly the sixty spokes, twice as wide, and the seconds ring's edge.
  EXPECT_GT(differing, 0);
  EXPECT_LT(differing, 600 * 600 / 4);
  // The same sectors: 23 minutes and 45 seconds, in the middle of each ring.
  // (Between the spokes, which stand every 6 degrees.)
  EXPECT_EQ(At(device, 250, 63), At(doubled, 250, 63));
  // 2:23:45 remain, so the seconds reach 270 degrees, the minutes 138 and the hours 60. That puts
  // 63, 100 and 45 inside their sectors and 153 outside.
  EXPECT_EQ(At(device, 250, 63), Rgb(kSecRing));
  EXPECT_EQ(At(device, 160, 100), Rgb(kMinRing));
  EXPECT_EQ(At(device, 160, 153), Rgb(kBack));
  EXPECT_EQ(At(device, 60, 45), Rgb(kHourRing));
  // The hour disc's separator ring, 4 pixels wide at scale 1, 8 at scale 2:
  // counted along the ray at 200 degrees, clear of spokes and sectors.
  const auto ring = [](const QImage& image) {
    int n = 0;
    // The radii 80 to 139 enclose the disc's edge, near 300 / 3 = 100. The ray at 195 degrees runs
    // midway between the hour lines at 180 and 210.
    for (int r = 80; r < 140; ++r) n += At(image, r, 195) == Rgb(kSep);
    return n;
  };
  // The slack of 2 allows for rounding at both edges of the ring.
  EXPECT_NEAR(ring(device), 2 * ring(doubled), 2) << ring(doubled);
}

}  // namespace
