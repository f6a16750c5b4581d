// SPDX-License-Identifier: GPL-3.0-or-later
#include "countdown/CdnDial.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "core/SharedState.h"
#include "face/FaceGeometry.h"
#include "platform/Canvas.h"

namespace {

constexpr double kPi = std::numbers::pi;

// The sector from 12 o'clock clockwise to theta: the canvas runs pies
// counter-clockwise, so it starts at theta and ends at 12 o'clock.
void Sector(Canvas& canvas, int x1, int y1, int x2, int y2, int d, double theta) {
  const QPoint p = CdnDialStartPoint(d, theta);
  canvas.Pie(x1, y1, x2, y2, p.x(), p.y(), d, 0);
}

}  // namespace

// On the circle of radius d whatever the sector's own box.
QPoint CdnDialStartPoint(int d, double theta) {
  return QPoint(Trunc(d + d * std::sin(theta)), Trunc(d - d * std::cos(theta)));
}

void PaintCdnDial(Canvas& canvas, const SharedState& state, int hours, int minutes, int seconds,
                  double scale) {
  const int one = std::max(1, static_cast<int>(std::lround(scale)));
  const std::uint16_t du = static_cast<std::uint16_t>(canvas.Height() / 2);
  const int d = du;
  const int t = d / 3;
  const int w = Trunc(12.0 * d / 180.0);
  const double theta_s = seconds * kPi / 30.0;
  const double theta_m = minutes * kPi / 30.0;
  const double theta_h = hours * kPi / 6.0;

  canvas.SetBrush(clBtnFace);
  canvas.FillRect(0, 0, 2 * d, 2 * d);

  // Rim and seconds ring.
  canvas.SetPen(state.color_waku_in, one);
  canvas.SetBrush(state.color_waku_in);
  canvas.Ellipse(0, 0, 2 * d, 2 * d);
  canvas.SetBrush(state.color_cdbk);
  canvas.Ellipse(w, w, 2 * d - w, 2 * d - w);
  canvas.SetBrush(state.color_cdss);
  canvas.SetPenColor(state.color_cdss);
  if (seconds != 0) Sector(canvas, w, w, 2 * d - w, 2 * d - w, d, theta_s);

  // Minutes ring inside its separator ring; the minutes sector is outlined
  // in the separator colour.
  canvas.SetBrush(state.color_cdsp);
  canvas.SetPenColor(state.color_cdsp);
  canvas.Ellipse(d - 2 * t - one, d - 2 * t - one, d + 2 * t + one, d + 2 * t + one);
  canvas.SetBrush(state.color_cdbk);
  canvas.Ellipse(d - 2 * t, d - 2 * t, d + 2 * t, d + 2 * t);
  canvas.SetBrush(state.color_cdmm);
  if (minutes != 0) Sector(canvas, t, t, d + 2 * t, d + 2 * t, d, theta_m);

  // Sixty spokes across both outer rings; the hours disc covers their
  // centre ends.
  for (int i = 0; i < 60; ++i) {
    canvas.MoveTo(d, d);
    canvas.LineTo(Trunc(d + (d - w) * std::sin(i * kPi / 30.0)),
                  Trunc(d + (d - w) * std::cos(i * kPi / 30.0)));
  }

  // Hours disc inside its separator ring. The ring is filled in its own
  // colour: the hours disc drawn over it does not cover every pixel inside
  // the ring's outline, and a minutes-coloured fill would show there as
  // specks.
  canvas.SetBrush(state.color_cdsp);
  canvas.Ellipse(d - t - one, d - t - one, d + t + one, d + t + one);
  canvas.SetBrush(state.color_cdbk);
  canvas.Ellipse(d - t, d - t, d + t, d + t);
  canvas.SetBrush(state.color_cdhh);
  if (hours != 0) Sector(canvas, 2 * t, 2 * t, d + t, d + t, d, theta_h);
  for (int i = 0; i < 12; ++i) {
    canvas.MoveTo(d, d);
    canvas.LineTo(Trunc(d + t * std::sin(i * kPi / 6.0)), Trunc(d - t * std::cos(i * kPi / 6.0)));
  }
}
