// SPDX-License-Identifier: GPL-3.0-or-later
#include "alarms/AlarmDial.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/SharedState.h"
#include "platform/Canvas.h"

namespace {

// Draws an analogue clock face with a morning or afternoon colour scheme. The painter takes its
// colours from the hour and its hand polygons from a separate geometry function, then layers
// everything from back to front, so later shapes cover earlier ones. Lengths are written for a
// radius of 180 and scaled to the actual one, while pen widths scale from the 100-pixel dial.
constexpr double kPi = std::numbers::pi;
constexpr double kDesign = 180.0;  // the radius the sizes are designed for

constexpr TColor kMorning = 0x00C08000;
constexpr TColor kAfternoon = clTeal;

// Truncation is toward zero and applies to the offset before the centre is added, so mirrored
// points stay equally far from the centre.
int T(double x) { return static_cast<int>(std::trunc(x)); }
// The point at angle a (clockwise from 12 o'clock) and distance d from the
// centre (c, c).
QPoint At(int c, double a, double d) { return {c + T(d * std::sin(a)), c - T(d * std::cos(a))}; }

}  // namespace

DialFace DialFaceFor(int hour) {
  const bool morning = hour >= 0 && hour <= 11;
  const TColor face = morning ? kMorning : kAfternoon;
  return {face, ContrastColor(face), morning ? QStringLiteral("AM") : QStringLiteral("PM")};
}

DialHands DialHandsAt(int hour, int minute, int radius) {
  // The hour hand creeps with the minutes: 3:30 gives 90 + 15 = 105 degrees clockwise from 12.
  const double h = hour * kPi / 6 + minute * kPi / 360;
  const double m = minute * kPi / 30;
  const double r = radius;
  const int c = radius;
  // At radius 50 the hour hand gets length 27, tail 3 and half-width 3.
  const int hl = T(100 * r / kDesign), ht = T(14 * r / kDesign), hw = T(11 * r / kDesign);
  const int ml = T(150 * r / kDesign), mt = T(20 * r / kDesign), mw = T(8 * r / kDesign);
  auto hand = [c](double a, int length, int tail, int half) {
    return std::array<QPoint, 4>{
        QPoint(c - T(tail * std::sin(a)), c + T(tail * std::cos(a))),
        QPoint(c - T(half * std::cos(a)), c - T(half * std::sin(a))),
        QPoint(c + T(length * std::sin(a)), c - T(length * std::cos(a))),
        QPoint(c + T(half * std::cos(a)), c + T(half * std::sin(a))),
    };
  };
  return {hand(h, hl, ht, hw), hand(m, ml, mt, mw)};
}

void PaintAlarmDial(Canvas& canvas, const SharedState& state, TColor background, int hour,
                    int minute) {
  const DialFace f = DialFaceFor(hour);
  // The dial fills the canvas: 100 x 100, or as many device pixels as a
  // screen shows 100 pixels with. Fixed widths grow with it.
  const int size = canvas.Width();
  const int c = size / 2;
  const double R = c;
  const double scale = size / double(kDialSize);
  const auto px = [scale](int pixels) {
    // The floor of 1 keeps a pen from rounding to width 0 on a small canvas.
    return std::max(1, static_cast<int>(std::lround(pixels * scale)));
  };
  canvas.SetBrush(background);
  canvas.FillRect(0, 0, size, size);

  canvas.SetPen(state.color_waku_out, 1);
  canvas.SetBrush(state.color_waku_out);
  canvas.Ellipse(0, 0, 2 * c, 2 * c);
  // The discs overlap, so only their rims remain as rings: at radius 50 the insets are 2 here and
  // 3 for the face.
  const int in = T(8 * R / kDesign);
  canvas.SetPen(state.color_waku_in, 1);
  canvas.SetBrush(state.color_waku_in);
  canvas.Ellipse(in, in, 2 * c - in, 2 * c - in);
  const int face = T(12 * R / kDesign);
  canvas.SetPen(f.face, 1);
  canvas.SetBrush(f.face);
  canvas.Ellipse(face, face, 2 * c - face, 2 * c - face);

  // Marks: an outlined line each, the quarters longer and wider.
  const double k = 15 * R / kDesign;
  for (int i = 0; i < 12; ++i) {
    const double a = i * kPi / 6;
    const bool quarter = i % 3 == 0;
    const QPoint p = At(c, a, R - k);
    const QPoint q = At(c, a, quarter ? R - 1.3 * k - k : R - 2 * k);
    const int width = px(quarter ? 4 : 2);
    // The outline goes first at double width; the mark drawn over it leaves half its own width
    // showing on each side, 2 pixels for a 4-pixel quarter.
    canvas.SetPen(f.outline, 2 * width);
    canvas.MoveTo(p.x(), p.y());
    canvas.LineTo(q.x(), q.y());
    canvas.SetPen(state.color_memori, width);
    canvas.MoveTo(p.x(), p.y());
    canvas.LineTo(q.x(), q.y());
  }

  const DialHands hands = DialHandsAt(hour, minute, c);
  canvas.SetPen(f.outline, px(1));
  canvas.SetBrush(state.color_hh);
  canvas.Polygon(hands.hour);
  canvas.SetBrush(state.color_mm);
  canvas.Polygon(hands.minute);

  // Drawn last, the axis cap covers the place where the hands cross.
  const int axis = T(10 * R / kDesign);
  canvas.SetPen(clMedGray, px(1));
  canvas.SetBrush(state.color_jiku);
  canvas.Ellipse(c - axis, c - axis, c + axis, c + axis);
}
