// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QImage>
#include <QSet>
#include <cmath>
#include <numbers>
#include <vector>

#include "TestSupport.h"
#include "core/SharedState.h"
#include "face/ClockFace.h"
#include "face/FaceGeometry.h"
#include "platform/Canvas.h"

namespace {

constexpr TColor kHour = 0x002020E0;
constexpr TColor kMinute = 0x0020E020;
constexpr TColor kSecond = 0x00E02020;
constexpr TColor kAxis = 0x00FFA032;
constexpr TColor kDial = 0x00CBFFEC;
constexpr TColor kFrameOut = 0x00800000;
constexpr TColor kFrameIn = 0x000000FF;
constexpr TColor kMarks = 0x00C0C0C0;
constexpr TColor kName = 0x00123456;
// Outline and shadow colours that follow from kDial: red 255 - 0xEC,
// green 255 - 0xCB, blue 255 - 0xFF; and two thirds of each component.
constexpr TColor kDialContrast = 0x00003413;
constexpr TColor kDialShadow = 0x0087AA9D;

class ClockFaceTest : public testing::Test {
 protected:
  ClockFaceTest() {
    state.color_hh = kHour;
    state.color_mm = kMinute;
    state.color_ss = kSecond;
    state.color_jiku = kAxis;
    state.color_ban = kDial;
    state.color_waku_out = kFrameOut;
    state.color_waku_in = kFrameIn;
    state.color_memori = kMarks;
    inputs.text_color = kName;
    inputs.geometry = &geometry;
  }

  QImage Render(int a, TDateTime now) {
    state.tokei_size = a;
    PrepareFaceGeometry(geometry, a, state.facepic);
    QImage image(2 * a, 2 * a, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
      Canvas canvas(image);
      DrawClockFace(canvas, state, inputs, now);
    }
    return image;
  }

  static QRgb At(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

  SharedState state;
  FaceGeometry geometry;
  ClockFaceInputs inputs;
};

TEST_F(ClockFaceTest, DrawnDialFramesAndMarks) {
  const QImage image = Render(200, EncodeTime(7, 35, 35));
  EXPECT_EQ(At(image, 0, 0), Rgb(clWhite));
  EXPECT_EQ(At(image, 399, 399), Rgb(clWhite));
  // Outer ring 8 wide, inner ring 5 wide, dial of radius 187.
  struct RadiusProbe {
    double r;
    TColor expected;
  };
  for (double deg : {15.0, 45.0, 100.0}) {
    for (const RadiusProbe& p : {RadiusProbe{196.5, kFrameOut}, RadiusProbe{189.5, kFrameIn},
                                 RadiusProbe{185, kDial}, RadiusProbe{100, kDial}}) {
      const int x = static_cast<int>(std::lround(200 + p.r * std::sin(deg * kPi / 180)));
      const int y = static_cast<int>(std::lround(200 - p.r * std::cos(deg * kPi / 180)));
      EXPECT_EQ(At(image, x, y), Rgb(p.expected)) << "r=" << p.r << " deg=" << deg;
    }
  }
  // The 12 o'clock mark: a 4 pixel silver stroke inside an 8 pixel outline.
  EXPECT_EQ(At(image, 200, 28), Rgb(kMarks));
  EXPECT_EQ(At(image, 203, 28), Rgb(kDialContrast));
  EXPECT_EQ(At(image, 197, 28), Rgb(kDialContrast));
  EXPECT_EQ(At(image, 206, 28), Rgb(kDial));
  // The 1 o'clock mark is thinner: 2 inside 4.
  EXPECT_EQ(At(image, 287, 49), Rgb(kMarks));
  EXPECT_EQ(At(image, 293, 49), Rgb(kDial));
}

TEST_F(ClockFaceTest, SmallFaceIgnoresDotsLeftFromALargerOne) {
  Render(200, EncodeTime(12, 0, 0));
  const QImage after_large = Render(90, EncodeTime(12, 0, 0));
  geometry = FaceGeometry{};
  const QImage fresh = Render(90, EncodeTime(12, 0, 0));
  EXPECT_EQ(after_large, fresh);
}

TEST_F(ClockFaceTest, MinuteDotsFromRadius91) {
  for (int a : {90, 91, 200}) {
    SCOPED_TRACE(testing::Message() << "a=" << a);
    const QImage image = Render(a, EncodeTime(12, 0, 0));
    const double A = 15.0 * a / 180;
    const double D = a - 1.2 * A;
    for (int i = 0; i < 60; ++i) {
      if (i % 5 == 0) continue;
      // Look at a 3 x 3 patch where the dot's centre belongs.
      const int cx = static_cast<int>(std::lround(a + D * std::sin(i * kPi / 30)));
      const int cy = static_cast<int>(std::lround(a - D * std::cos(i * kPi / 30)));
      int dotted = 0;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const QRgb c = At(image, cx + dx, cy + dy);
          if (c == Rgb(kMarks) || c == Rgb(kDialContrast))
            ++dotted;
          else
            EXPECT_EQ(c, Rgb(kDial)) << "dot " << i;
        }
      }
      if (a > 90) {
        EXPECT_GE(dotted, a >= 200 ? 4 : 1) << "dot " << i;
      } else {
        EXPECT_EQ(dotted, 0) << "dot " << i;
      }
    }
  }
}

struct NameCase {
  int a;
  int x, y, cell;
};

TEST_F(ClockFaceTest, NameStandsAtItsFixedPlace) {
  for (const NameCase& c : {NameCase{200, 151, 301, 16}, NameCase{300, 226, 451, 25}}) {
    SCOPED_TRACE(testing::Message() << "a=" << c.a);
    const QImage image = Render(c.a, EncodeTime(12, 0, 0));
    int left = image.width(), top = image.height(), right = -1, bottom = -1, count = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        if (At(image, x, y) != Rgb(kName)) continue;
        ++count;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
    ASSERT_GT(count, 10);
    // Four characters of the proportional face, about three cells wide,
    // starting at the corner (a glyph leaves a pixel or two at its left).
    EXPECT_GE(left, c.x);
    EXPECT_LE(left, c.x + c.cell / 8);
    EXPECT_GE(top, c.y);
    EXPECT_LE(top, c.y + c.cell / 8);
    EXPECT_LT(bottom, c.y + c.cell);
    EXPECT_GT(right, c.x + 5 * c.cell / 2);
    EXPECT_LT(right, c.x + 4 * c.cell);
  }
}

// A point r pixels from the centre along the angle (degrees clockwise from
// 12 o'clock), moved `side` pixels to the right of that ray.
struct HandProbe {
  double r, degrees, side;
  TColor expected;
};

struct HandCase {
  const char* name;
  TDateTime now;
  std::vector<HandProbe> probes;
};

TEST_F(ClockFaceTest, HandsPointWhereTheTimeSays) {
  const std::vector<HandProbe> upright = {
      {20, 0, -14, kHour},  {20, 0, 14, kHour},  {120, 0, -5, kMinute}, {120, 0, 5, kMinute},
      {200, 0, 0, kSecond}, {60, 180, 0, kDial}, {60, 180, 14, kDial},
  };
  const HandCase cases[] = {
      {"noon", EncodeTime(12, 0, 0), upright},
      {"midnight", EncodeTime(0, 0, 0), upright},
      {"3:30:00, hour hand halfway between 3 and 4",
       EncodeTime(3, 30, 0),
       {{60, 105, 0, kHour},
        {100, 105, 0, kHour},
        {60, 90, 0, kDial},
        {60, 135, 0, kDial},
        {120, 180, -5, kMinute},
        {120, 180, 5, kMinute},
        {200, 0, 0, kSecond}}},
      {"15:30:00 is 3:30:00", EncodeTime(15, 30, 0), {{60, 105, 0, kHour}, {60, 90, 0, kDial}}},
      {"12:00:30, minute hand 3 degrees on",
       EncodeTime(12, 0, 30),
       {{200, 3, 0, kMinute}, {200, 0, 0, kDial}, {200, 180, 0, kSecond}}},
  };
  const int a = 300;
  for (const HandCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage image = Render(a, c.now);
    for (const HandProbe& p : c.probes) {
      const double s = std::sin(p.degrees * kPi / 180);
      const double co = std::cos(p.degrees * kPi / 180);
      const int x = static_cast<int>(std::lround(a + p.r * s + p.side * co));
      const int y = static_cast<int>(std::lround(a - p.r * co + p.side * s));
      EXPECT_EQ(At(image, x, y), Rgb(p.expected))
          << "r=" << p.r << " deg=" << p.degrees << " side=" << p.side;
    }
  }
}

TEST_F(ClockFaceTest, MillisecondsDoNotMoveTheHands) {
  const QImage whole = Render(200, EncodeTime(4, 17, 23));
  const QImage later = Render(200, EncodeTime(4, 17, 23, 400));
  EXPECT_EQ(whole, later);
}

TEST_F(ClockFaceTest, ShadowsAreTheHandsMovedByFive) {
  const int a = 200;
  const TDateTime now = EncodeTime(3, 0, 0);
  const QImage image = Render(a, now);
  EXPECT_EQ(At(image, 255, 209), Rgb(kDialShadow));
  EXPECT_EQ(At(image, 255, 213), Rgb(kDial));
  EXPECT_EQ(At(image, 206, 100), Rgb(kDialShadow));

  // The shadow pixels are exactly the three kites drawn around (a+5, a+5),
  // wherever the hands and the axis leave them visible.
  QImage mask(2 * a, 2 * a, QImage::Format_RGB32);
  mask.fill(Qt::white);
  {
    Canvas canvas(mask);
    canvas.SetPen(clBlack, 1);
    canvas.SetBrush(clBlack);
    const int c = a + 5;
    canvas.Polygon(HandKite(kPi / 2, geometry.hh_tip, geometry.hh_tail, geometry.hh_half, c, c));
    canvas.Polygon(HandKite(0, geometry.mm_tip, geometry.mm_tail, geometry.mm_half, c, c));
    canvas.Polygon(HandKite(0, geometry.ss_tip, geometry.ss_tail, geometry.ss_half, c, c));
  }
  const QSet<QRgb> on_top = {Rgb(kHour),         Rgb(kMinute), Rgb(kSecond),
                             Rgb(kDialContrast), Rgb(kAxis),   Rgb(clMedGray)};
  int shadow_pixels = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const bool in_mask = At(mask, x, y) == Rgb(clBlack);
      const QRgb c = At(image, x, y);
      if (c == Rgb(kDialShadow)) {
        ++shadow_pixels;
        EXPECT_TRUE(in_mask) << x << "," << y;
      } else if (in_mask) {
        EXPECT_TRUE(on_top.contains(c)) << x << "," << y;
      }
    }
  }
  EXPECT_GT(shadow_pixels, 300);
}

TEST_F(ClockFaceTest, AxisOnTop) {
  const QImage image = Render(200, EncodeTime(3, 0, 0));
  EXPECT_EQ(At(image, 200, 200), Rgb(kAxis));
  EXPECT_EQ(At(image, 205, 195), Rgb(kAxis));
  EXPECT_EQ(At(image, 189, 200), Rgb(clMedGray));
  EXPECT_EQ(At(image, 210, 200), Rgb(clMedGray));
  EXPECT_EQ(At(image, 200, 189), Rgb(clMedGray));
}

// A 40 x 40 picture of one colour with another colour where the sample is
// taken, (W div 2, 3H div 4).
QImage SampledPicture(TColor fill, TColor sample) {
  QImage picture(40, 40, QImage::Format_RGB32);
  picture.fill(QColor::fromRgb(Rgb(fill)));
  picture.setPixel(20, 30, Rgb(sample));
  return picture;
}

struct DialCase {
  const char* name;
  int facepic;
  QImage picture;
  TColor outline;
  TColor shadow;
};

TEST_F(ClockFaceTest, OutlineAndShadowFollowTheDial) {
  const int a = 200;
  const TDateTime now = EncodeTime(3, 0, 0);
  // Where the hour hand's upper outline crosses column 250 on the drawn dial.
  const QImage reference = Render(a, now);
  int outline_row = -1;
  for (int y = 185; y < 200 && outline_row < 0; ++y) {
    if (At(reference, 250, y) == Rgb(kDialContrast)) outline_row = y;
  }
  ASSERT_GT(outline_row, 0);
  ASSERT_EQ(At(reference, 250, outline_row + 2), Rgb(kHour));

  constexpr TColor kFill = 0x00406080;
  QImage one_white(1, 1, QImage::Format_RGB32);
  one_white.fill(Qt::white);
  const DialCase cases[] = {
      {"drawn dial", 0, QImage(), kDialContrast, kDialShadow},
      {"picture, coloured sample", 1, SampledPicture(kFill, 0x00302010), 0x00DFCFEF, 0x0020150A},
      {"picture, white sample", 1, SampledPicture(kFill, clWhite), clBlack, 0x00AAAAAA},
      {"missing picture (1 x 1 white)", 1, one_white, clBlack, 0x00AAAAAA},
      {"no dial", 2, QImage(), clWhite, clWhite},
  };
  for (const DialCase& c : cases) {
    SCOPED_TRACE(c.name);
    state.facepic = c.facepic;
    inputs.dial_picture = &c.picture;
    const QImage image = Render(a, now);
    EXPECT_EQ(At(image, 250, outline_row), Rgb(c.outline));
    EXPECT_EQ(At(image, 250, outline_row + 2), Rgb(kHour));
    EXPECT_EQ(At(image, 255, 209), Rgb(c.shadow));
  }
}

TEST_F(ClockFaceTest, PictureDialInsideTwoFrameCircles) {
  constexpr TColor kFill = 0x00406080;
  const QImage picture = SampledPicture(kFill, 0x00302010);
  state.facepic = 1;
  inputs.dial_picture = &picture;
  const QImage image = Render(200, EncodeTime(3, 0, 0));
  EXPECT_EQ(At(image, 0, 0), Rgb(clWhite));
  // Outer pen 16 wide on the window's edge, inner pen 11 wide around
  // radius 192, the picture inside radius 186.
  EXPECT_EQ(At(image, 200, 2), Rgb(kFrameOut));
  EXPECT_EQ(At(image, 200, 10), Rgb(kFrameIn));
  EXPECT_EQ(At(image, 200, 12), Rgb(kFrameIn));
  EXPECT_EQ(At(image, 200, 18), Rgb(kFill));
  EXPECT_EQ(At(image, 100, 100), Rgb(kFill));
  EXPECT_EQ(At(image, 12, 200), Rgb(kFrameIn));
  // The sample block, stretched, lies below the centre.
  EXPECT_EQ(At(image, 205, 297), Rgb(0x00302010));
  // No marks or dots on a picture dial (the 9 o'clock mark would be here).
  EXPECT_EQ(At(image, 28, 200), Rgb(kFill));
}

TEST_F(ClockFaceTest, NoDialLeavesOnlyHandsAxisAndName) {
  state.facepic = 2;
  inputs.text_color = clWhite;
  const QImage image = Render(200, EncodeTime(10, 8, 42));
  const QSet<QRgb> allowed = {Rgb(clWhite), Rgb(kHour), Rgb(kMinute),
                              Rgb(kSecond), Rgb(kAxis), Rgb(clMedGray)};
  QSet<QRgb> seen;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb c = At(image, x, y);
      EXPECT_TRUE(allowed.contains(c)) << x << "," << y << " " << std::hex << c;
      seen.insert(c);
    }
  }
  EXPECT_EQ(seen, allowed);
}

struct SpriteCase {
  bool alarm_shown, show_effect;
  int calls;
};

TEST_F(ClockFaceTest, SpriteLayerBetweenShadowsAndHands) {
  constexpr TColor kSprite = 0x00008080;
  int calls = 0;
  inputs.sprites = [&](Canvas& canvas) {
    ++calls;
    canvas.SetBrush(kSprite);
    canvas.FillRect(240, 195, 270, 215);
  };
  for (const SpriteCase& c : {SpriteCase{false, false, 0}, SpriteCase{true, false, 1},
                              SpriteCase{false, true, 1}, SpriteCase{true, true, 1}}) {
    SCOPED_TRACE(testing::Message()
                 << "alarm_shown=" << c.alarm_shown << " show_effect=" << c.show_effect);
    calls = 0;
    state.showing.alarm_shown = c.alarm_shown;
    state.showing.show_effect = c.show_effect;
    const QImage image = Render(200, EncodeTime(3, 0, 0));
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(At(image, 255, 209), Rgb(c.calls ? kSprite : kDialShadow));
    EXPECT_EQ(At(image, 250, 200), Rgb(kHour));
  }

  inputs.sprites = nullptr;
  state.showing.alarm_shown = true;
  const QImage without = Render(200, EncodeTime(3, 0, 0));
  EXPECT_EQ(At(without, 255, 209), Rgb(kDialShadow));
}

// ---- drawn at a screen's device pixels -------------------------------------

// The share of the aligned 2 x 2 blocks of pixels that hold more than one
// colour: none in a picture drawn at half size and enlarged.
double MixedBlocks(const QImage& image) {
  int mixed = 0, blocks = 0;
  for (int y = 0; y + 1 < image.height(); y += 2) {
    for (int x = 0; x + 1 < image.width(); x += 2) {
      const QRgb p = image.pixel(x, y);
      mixed += (image.pixel(x + 1, y) != p || image.pixel(x, y + 1) != p ||
                image.pixel(x + 1, y + 1) != p);
      ++blocks;
    }
  }
  return double(mixed) / blocks;
}

// A face of logical radius 150 at scale 2 is the face of radius 300 with
// every fixed width and offset doubled: where nothing fixed is drawn the two
// pictures are the same pixel for pixel, and the picture has detail at every
// device pixel.
TEST_F(ClockFaceTest, DeviceDrawingIsTheDoubledRadiusWithFixedWidthsScaled) {
  const QImage picture = SampledPicture(0x00406080, 0x00302010);
  for (int facepic : {0, 1}) {
    SCOPED_TRACE(facepic);
    state.facepic = facepic;
    inputs.dial_picture = &picture;
    inputs.size = {};
    const QImage doubled = Render(300, EncodeTime(12, 0, 0));
    state.tokei_size = 150;
    PrepareFaceGeometry(geometry, 300, facepic);
    inputs.size = {300, 2.0};
    QImage device(600, 600, QImage::Format_RGB32);
    device.fill(Qt::black);
    {
      Canvas canvas(device);
      DrawClockFace(canvas, state, inputs, EncodeTime(12, 0, 0));
    }
    // Below the hub and the hands' tails and shadows, above the name: only
    // the dial, its frames and (drawn dial) the marks at 4, 5, 7 and 8
    // o'clock, whose pens are twice as wide.
    int differing = 0;
    for (int y = 370; y < 440; ++y) {
      for (int x = 0; x < 600; ++x) differing += At(device, x, y) != At(doubled, x, y);
    }
    if (facepic == 1) {
      EXPECT_EQ(differing, 0);
    } else {
      EXPECT_GT(differing, 0);
      EXPECT_LT(differing, 600 * 70 / 50);
    }
    EXPECT_GT(MixedBlocks(device), 0.01);
  }
  // The 3 o'clock mark (from x 542 to 575, clear of the minute dots above
  // and below): 4 rows of mark colour at scale 1, 8 at scale 2.
  const auto rows = [](const QImage& image, int x) {
    int n = 0;
    for (int y = 280; y < 320; ++y) n += At(image, x, y) == Rgb(kMarks);
    return n;
  };
  state.facepic = 0;
  inputs.size = {};
  EXPECT_EQ(rows(Render(300, EncodeTime(12, 0, 0)), 558), 4);
  state.tokei_size = 150;
  PrepareFaceGeometry(geometry, 300, 0);
  inputs.size = {300, 2.0};
  QImage device(600, 600, QImage::Format_RGB32);
  {
    Canvas canvas(device);
    DrawClockFace(canvas, state, inputs, EncodeTime(12, 0, 0));
  }
  EXPECT_EQ(rows(device, 558), 8);
}

}  // namespace
