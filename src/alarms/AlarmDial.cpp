#include "alarms/AlarmDial.h"

#include <cmath>
#include <numbers>

#include "core/SharedState.h"
#include "platform/Canvas.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr int kC = 50;             // centre
constexpr double kR = 50.0;        // radius
constexpr double kDesign = 180.0;  // the radius the sizes are designed for

constexpr TColor kMorning = 0x00C08000;
constexpr TColor kAfternoon = clTeal;

int T(double x) { return static_cast<int>(std::trunc(x)); }
// The point at angle a (clockwise from 12 o'clock) and distance d.
QPoint At(double a, double d) { return {kC + T(d * std::sin(a)), kC - T(d * std::cos(a))}; }

}  // namespace

DialFace DialFaceFor(int hour) {
  const bool morning = hour >= 0 && hour <= 11;
  const TColor face = morning ? kMorning : kAfternoon;
  return {face, ContrastColor(face), morning ? QStringLiteral("AM") : QStringLiteral("PM")};
}

DialHands DialHandsAt(int hour, int minute) {
  const double h = hour * kPi / 6 + minute * kPi / 360;
  const double m = minute * kPi / 30;
  const int hl = T(100 * kR / kDesign), ht = T(14 * kR / kDesign), hw = T(11 * kR / kDesign);
  const int ml = T(150 * kR / kDesign), mt = T(20 * kR / kDesign), mw = T(8 * kR / kDesign);
  auto hand = [](double a, int length, int tail, int half) {
    return std::array<QPoint, 4>{
        QPoint(kC - T(tail * std::sin(a)), kC + T(tail * std::cos(a))),
        QPoint(kC - T(half * std::cos(a)), kC - T(half * std::sin(a))),
        QPoint(kC + T(length * std::sin(a)), kC - T(length * std::cos(a))),
        QPoint(kC + T(half * std::cos(a)), kC + T(half * std::sin(a))),
    };
  };
  return {hand(h, hl, ht, hw), hand(m, ml, mt, mw)};
}

void PaintAlarmDial(Canvas& canvas, const SharedState& state, TColor background, int hour,
                    int minute) {
  const DialFace f = DialFaceFor(hour);
  canvas.SetBrush(background);
  canvas.FillRect(0, 0, kDialSize, kDialSize);

  canvas.SetPen(state.color_waku_out, 1);
  canvas.SetBrush(state.color_waku_out);
  canvas.Ellipse(0, 0, 100, 100);
  const int in = T(8 * kR / kDesign);
  canvas.SetPen(state.color_waku_in, 1);
  canvas.SetBrush(state.color_waku_in);
  canvas.Ellipse(in, in, 100 - in, 100 - in);
  const int face = T(12 * kR / kDesign);
  canvas.SetPen(f.face, 1);
  canvas.SetBrush(f.face);
  canvas.Ellipse(face, face, 100 - face, 100 - face);

  // Marks: an outlined line each, the quarters longer and wider.
  const double k = 15 * kR / kDesign;
  for (int i = 0; i < 12; ++i) {
    const double a = i * kPi / 6;
    const bool quarter = i % 3 == 0;
    const QPoint p = At(a, kR - k);
    const QPoint q = At(a, quarter ? kR - 1.3 * k - k : kR - 2 * k);
    const int width = quarter ? 4 : 2;
    canvas.SetPen(f.outline, 2 * width);
    canvas.MoveTo(p.x(), p.y());
    canvas.LineTo(q.x(), q.y());
    canvas.SetPen(state.color_memori, width);
    canvas.MoveTo(p.x(), p.y());
    canvas.LineTo(q.x(), q.y());
  }

  const DialHands hands = DialHandsAt(hour, minute);
  canvas.SetPen(f.outline, 1);
  canvas.SetBrush(state.color_hh);
  canvas.Polygon(hands.hour);
  canvas.SetBrush(state.color_mm);
  canvas.Polygon(hands.minute);

  const int axis = T(10 * kR / kDesign);
  canvas.SetPen(clMedGray, 1);
  canvas.SetBrush(state.color_jiku);
  canvas.Ellipse(kC - axis, kC - axis, kC + axis, kC + axis);
}
