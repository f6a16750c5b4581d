// SPDX-License-Identifier: GPL-3.0-or-later
#include "face/CountdownFace.h"

#include <cmath>
#include <numbers>

#include "core/SharedState.h"
#include "face/FaceGeometry.h"
#include "platform/Canvas.h"

namespace {

// The sector edges are rays through points on the circle of radius a around
// the face centre, whatever the sector's own box.
QPoint EdgePoint(int a, int degrees) {
  if (degrees == 0) return QPoint(a, 0);
  const double phi = degrees * std::numbers::pi / 180.0;
  return QPoint(Trunc(a + a * std::sin(phi)), Trunc(a - a * std::cos(phi)));
}

struct Box {
  int x1, y1, x2, y2;
};

// A clockwise sector from `from` to `to` degrees: the canvas runs pies
// counter-clockwise, so it starts at the far edge.
void Sector(Canvas& canvas, const Box& box, int a, int from, int to) {
  const QPoint start = EdgePoint(a, to);
  const QPoint end = EdgePoint(a, from);
  canvas.Pie(box.x1, box.y1, box.x2, box.y2, start.x(), start.y(), end.x(), end.y());
}

// The disc inset by `from` from the face's edge, without its middle inside
// the inset `to`.
void Ring(Canvas& canvas, TColor color, int from, int to, int a) {
  canvas.SetPenColor(color);
  canvas.SetBrush(color);
  canvas.EllipseAround(from, from, 2 * a - from, 2 * a - from, to, to, 2 * a - to, 2 * a - to);
}

void Spokes(Canvas& canvas, int a, int count, double radius, double y_sign) {
  for (int i = 0; i < count; ++i) {
    const double phi = i * std::numbers::pi / (count / 2);
    canvas.MoveTo(a, a);
    canvas.LineTo(Trunc(a + radius * std::sin(phi)), Trunc(a + y_sign * radius * std::cos(phi)));
  }
}

}  // namespace

RemainingTime CountdownRemaining(TDateTime target, TDateTime now) {
  const double rem = target - TimeOfDay(now);
  // Past the target the same figures count the time since it.
  const long long ms = std::llround(std::fabs(rem) * kMsPerDay) % kMsPerDayInt;
  return {static_cast<int>(ms / 3600000), static_cast<int>(ms / 60000 % 60),
          static_cast<int>(ms / 1000 % 60)};
}

void DrawCountdownFace(Canvas& canvas, const SharedState& state, const FaceGeometry& g,
                       TDateTime countdown_target, TDateTime now, std::uint16_t& spin_step,
                       const FaceScale& size) {
  const RemainingTime left = CountdownRemaining(countdown_target, now);
  const int a = size.radius > 0 ? size.radius : state.tokei_size;
  const int t = a / 3;
  const int R = a - g.ban_inset - size.Px(5);

  canvas.SetBrush(clWhite);
  canvas.FillRect(0, 0, canvas.Width(), canvas.Height());
  canvas.SetPen(clBlack, size.Px(1));

  // Frame and the seconds disc.
  const int w = g.waku_inset;
  const int bi = g.ban_inset;
  // Each disc is painted round the next one, which covers its middle.
  const int b = bi + size.Px(5);
  Ring(canvas, state.color_waku_out, 0, w, a);
  Ring(canvas, state.color_waku_in, w, bi, a);
  Ring(canvas, state.color_cdsp, bi, b, a);
  const Box seconds_box{b, b, 2 * a - b, 2 * a - b};
  // Inside the minute ring's outline disc, drawn later over whatever the
  // seconds sector and the spokes leave there, the disc is not filled.
  const TColor sep_outline = ContrastColor(state.color_cdsp);
  const int m1 = 2 * t + size.Px(10);
  canvas.SetBrush(state.color_cdbk);
  canvas.EllipseAround(seconds_box.x1, seconds_box.y1, seconds_box.x2, seconds_box.y2, a - m1,
                       a - m1, a + m1, a + m1);

  canvas.SetPen(state.color_cdsp, size.Px(1));
  canvas.SetBrush(state.color_cdss);
  if (left.seconds != 0) Sector(canvas, seconds_box, a, 0, left.seconds * 6);

  // The separator width follows the face's logical size; it stays for the
  // minute ring.
  const bool large = std::lround(a / size.scale) >= 150;
  canvas.SetPen(state.color_cdsp, size.Px(large ? 4 : 2));
  // These spokes run with +cos, a vertical mirror of the usual direction; the
  // set of sixty is symmetric, so the face looks the same.
  Spokes(canvas, a, 60, R, +1.0);

  // Minute ring.
  const int m2 = m1 - size.Px(1);
  Ring(canvas, sep_outline, a - m1, a - m2, a);
  Ring(canvas, state.color_cdsp, a - m2, a - 2 * t, a);
  canvas.SetBrush(state.color_cdbk);
  canvas.Ellipse(a - 2 * t, a - 2 * t, a + 2 * t, a + 2 * t);

  canvas.SetBrush(state.color_cdmm);
  const Box minute_box{t, t, a + 2 * t, a + 2 * t};
  if (state.showing.alarm_shown) {
    // Two opposite slices turn by one minute every frame.
    const int k = spin_step;
    Sector(canvas, minute_box, a, (k - 1) * 6, k * 6);
    Sector(canvas, minute_box, a, (k + 29) * 6, (k + 30) * 6);
    spin_step = static_cast<std::uint16_t>(spin_step + 1);
    if (spin_step == 61) spin_step = 1;
  } else if (left.minutes != 0) {
    Sector(canvas, minute_box, a, 0, left.minutes * 6);
  }
  Spokes(canvas, a, 60, 2 * t, -1.0);

  // Hour disc.
  canvas.SetPenWidth(size.Px(4));
  canvas.SetBrush(state.color_cdsp);
  const int h = t + size.Px(7);
  canvas.Ellipse(a - h, a - h, a + h, a + h);
  canvas.SetBrush(state.color_cdbk);
  canvas.Ellipse(a - t, a - t, a + t, a + t);

  canvas.SetBrush(state.color_cdhh);
  const Box hour_box{2 * t, 2 * t, a + t, a + t};
  if (state.showing.alarm_shown) {
    // The hour pattern changes every fifth frame with the minute slices.
    const int q = spin_step / 5;
    for (int j = 1; j <= 11; ++j) Sector(canvas, hour_box, a, (q * j - 1) * 30, q * j * 30);
  } else if (left.hours != 0) {
    Sector(canvas, hour_box, a, 0, left.hours * 30);
  }
  Spokes(canvas, a, 12, t, -1.0);
}
