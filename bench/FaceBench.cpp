// SPDX-License-Identifier: GPL-3.0-or-later
// One complete frame of the analog face and of the countdown face, as the
// clock window's tick makes it: a fresh off-screen picture, the face drawn
// into it, and one copy onto a picture that stands for the window.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <array>
#include <cmath>
#include <cstdint>

#include "Art.h"
#include "core/SharedState.h"
#include "face/ClockFace.h"
#include "face/CountdownFace.h"
#include "face/FaceGeometry.h"
#include "platform/Canvas.h"

namespace {

enum Dial { kDrawn = 0, kPicture = 1, kDrawnSprites = 2, kPictureSprites = 3 };

const char* DialName(int dial) {
  switch (dial) {
    case kDrawn:
      return "drawn dial";
    case kPicture:
      return "picture dial";
    case kDrawnSprites:
      return "drawn dial, 6 sprites";
    case kPictureSprites:
      return "picture dial, 6 sprites";
  }
  return "";
}

// A ball of our own: a filled disc on a transparent 32 x 32 cell.
QImage BallSprite() {
  QImage sprite(32, 32, QImage::Format_ARGB32_Premultiplied);
  sprite.fill(Qt::transparent);
  QPainter p(&sprite);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QColor(20, 20, 120));
  p.setBrush(QColor(60, 90, 230));
  p.drawEllipse(6, 6, 19, 19);
  return sprite;
}

// Six sprites that wander over the face, one step per frame.
class SpriteWalk {
 public:
  explicit SpriteWalk(int a) : a_(a) {
    for (int i = 0; i < 6; ++i) pos_[i] = {a / 2 + 20 * i, a / 2 + 13 * i, 8 + i % 3, 10 - i % 3};
  }
  void Draw(Canvas& canvas, const QImage& sprite) {
    for (Ball& b : pos_) {
      b.x += b.dx;
      b.y += b.dy;
      if (b.x < 0 || b.x > 2 * a_ - 32) b.dx = -b.dx;
      if (b.y < 0 || b.y > 2 * a_ - 32) b.dy = -b.dy;
      canvas.DrawMasked(b.x, b.y, sprite);
    }
  }

 private:
  struct Ball {
    int x, y, dx, dy;
  };
  int a_;
  std::array<Ball, 6> pos_{};
};

void CopyToWindow(QImage& window, const QImage& frame) {
  QPainter p(&window);
  p.drawImage(0, 0, frame);
}

void BM_ClockFace(benchmark::State& bench) {
  const int a = static_cast<int>(bench.range(0));
  const int dial = static_cast<int>(bench.range(1));
  SharedState state;
  state.tokei_size = a;
  state.facepic = (dial == kPicture || dial == kPictureSprites) ? 1 : 0;
  const bool sprites = dial == kDrawnSprites || dial == kPictureSprites;
  state.showing.alarm_shown = sprites;

  FaceGeometry geometry;
  PrepareFaceGeometry(geometry, a, state.facepic);
  const QImage dial_picture = art::DialPicture(400);
  const QImage sprite = BallSprite();
  SpriteWalk walk(a);

  ClockFaceInputs inputs;
  inputs.geometry = &geometry;
  inputs.text_color = RGBColor(200, 40, 90);
  inputs.dial_picture = &dial_picture;
  if (sprites) inputs.sprites = [&](Canvas& canvas) { walk.Draw(canvas, sprite); };

  QImage window(2 * a, 2 * a, QImage::Format_RGB32);
  TDateTime now = EncodeTime(10, 8, 42);
  for (auto _ : bench) {
    QImage frame(2 * a, 2 * a, QImage::Format_RGB32);
    {
      Canvas canvas(frame);
      DrawClockFace(canvas, state, inputs, now);
    }
    CopyToWindow(window, frame);
    benchmark::DoNotOptimize(window.constBits());
    now = AddSeconds(now, 0.2);
  }
  bench.SetLabel(DialName(dial));
}
BENCHMARK(BM_ClockFace)
    ->ArgNames({"a", "dial"})
    ->ArgsProduct({{100, 200, 300}, {kDrawn, kPicture, kDrawnSprites, kPictureSprites}})
    ->Unit(benchmark::kMicrosecond);

void BM_CountdownFace(benchmark::State& bench) {
  const int a = static_cast<int>(bench.range(0));
  SharedState state;
  state.tokei_size = a;
  state.showing.alarm_shown = bench.range(1) != 0;
  FaceGeometry geometry;
  PrepareFaceGeometry(geometry, a, state.facepic);

  QImage window(2 * a, 2 * a, QImage::Format_RGB32);
  TDateTime now = EncodeTime(10, 8, 42);
  const TDateTime target = AddSeconds(now, 3 * 3600 + 45 * 60 + 50);
  std::uint16_t spin_step = 1;
  for (auto _ : bench) {
    QImage frame(2 * a, 2 * a, QImage::Format_RGB32);
    {
      Canvas canvas(frame);
      DrawCountdownFace(canvas, state, geometry, target, now, spin_step);
    }
    CopyToWindow(window, frame);
    benchmark::DoNotOptimize(window.constBits());
    now = AddSeconds(now, 0.2);
  }
  bench.SetLabel(state.showing.alarm_shown ? "turning pattern" : "remaining time");
}
BENCHMARK(BM_CountdownFace)
    ->ArgNames({"a", "alarm_shown"})
    ->ArgsProduct({{200, 300}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// The same frames on a screen with more device pixels: logical radius a,
// scale in tenths (20 is a 2x screen), drawn at the device radius into a
// picture of the window's device size, copied once onto the window's
// picture of that size.
struct Scaled {
  int a;
  double scale;
  int radius;  // device radius
  int side;    // device side of the window
  explicit Scaled(const benchmark::State& bench)
      : a(static_cast<int>(bench.range(0))),
        scale(bench.range(1) / 10.0),
        radius(static_cast<int>(a * scale)),
        side(static_cast<int>(std::lround(2 * a * scale))) {}
  QImage NewPicture() const {
    QImage picture(side, side, QImage::Format_RGB32);
    picture.setDevicePixelRatio(scale);
    return picture;
  }
};

void BM_ClockFaceScaled(benchmark::State& bench) {
  const Scaled s(bench);
  SharedState state;
  state.tokei_size = s.a;
  state.facepic = 0;
  FaceGeometry geometry;
  PrepareFaceGeometry(geometry, s.radius, state.facepic);
  ClockFaceInputs inputs;
  inputs.geometry = &geometry;
  inputs.text_color = RGBColor(200, 40, 90);
  inputs.size = {s.radius, s.scale};
  QImage window = s.NewPicture();
  TDateTime now = EncodeTime(10, 8, 42);
  for (auto _ : bench) {
    QImage frame = s.NewPicture();
    {
      Canvas canvas(frame);
      DrawClockFace(canvas, state, inputs, now);
    }
    CopyToWindow(window, frame);
    benchmark::DoNotOptimize(window.constBits());
    now = AddSeconds(now, 0.2);
  }
  bench.SetLabel("drawn dial");
}
BENCHMARK(BM_ClockFaceScaled)
    ->ArgNames({"a", "scale10"})
    ->ArgsProduct({{300}, {10, 15, 20}})
    ->Unit(benchmark::kMicrosecond);

void BM_CountdownFaceScaled(benchmark::State& bench) {
  const Scaled s(bench);
  SharedState state;
  state.tokei_size = s.a;
  state.showing.alarm_shown = true;  // the turning pattern, the dearer of the two
  FaceGeometry geometry;
  PrepareFaceGeometry(geometry, s.radius, state.facepic);
  QImage window = s.NewPicture();
  TDateTime now = EncodeTime(10, 8, 42);
  const TDateTime target = AddSeconds(now, 3 * 3600 + 45 * 60 + 50);
  std::uint16_t spin_step = 1;
  for (auto _ : bench) {
    QImage frame = s.NewPicture();
    {
      Canvas canvas(frame);
      DrawCountdownFace(canvas, state, geometry, target, now, spin_step, {s.radius, s.scale});
    }
    CopyToWindow(window, frame);
    benchmark::DoNotOptimize(window.constBits());
    now = AddSeconds(now, 0.2);
  }
  bench.SetLabel("turning pattern");
}
BENCHMARK(BM_CountdownFaceScaled)
    ->ArgNames({"a", "scale10"})
    ->ArgsProduct({{300}, {10, 15, 20}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // Fonts need the GUI application; no window is ever shown.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
