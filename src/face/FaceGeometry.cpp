// SPDX-License-Identifier: GPL-3.0-or-later
#include "face/FaceGeometry.h"

#include <cmath>
#include <numbers>

namespace {

void PrepareMinuteDots(FaceGeometry& g, int a) {
  // Dots about 4a/180 across, on a circle just inside the hour marks' outer end.
  const double A = 15.0 * a / 180.0;
  const double E = 2.0 * a / 180.0;
  const double D = a - 1.2 * A;
  for (int i = 0; i < 60; ++i) {
    if (i % 5 == 0) continue;
    const double phi = (std::numbers::pi / 6.0 * i) / 5.0;
    const double s = D * std::sin(phi);
    const double c = D * std::cos(phi);
    g.minute_dots[i] = {a + Trunc(s - E), a - Trunc(c - E), a + Trunc(s + E), a - Trunc(c + E)};
  }
}

void PrepareHourMarks(FaceGeometry& g, int a) {
  const double A = 15.0 * a / 180.0;
  const double outer = a - A;
  for (int i = 0; i < 12; ++i) {
    const double phi = i * std::numbers::pi / 6.0;
    // The marks at 12, 3, 6 and 9 o'clock reach further in.
    const double inner = (i % 3 != 0) ? a - 2.0 * A : (a - 1.3 * A) - A;
    g.hour_marks[i] = {a + Trunc(outer * std::sin(phi)), a - Trunc(outer * std::cos(phi)),
                       a + Trunc(inner * std::sin(phi)), a - Trunc(inner * std::cos(phi))};
  }
}

}  // namespace

void PrepareFaceGeometry(FaceGeometry& g, int a, int facepic) {
  g.hh_tip = 100 * a / 180;
  g.hh_tail = 14 * a / 180;
  g.hh_half = 11 * a / 180;
  g.mm_tip = 150 * a / 180;
  g.mm_tail = 20 * a / 180;
  g.mm_half = 8 * a / 180;
  g.ss_tip = 160 * a / 180;
  g.ss_tail = 20 * a / 180;
  g.ss_half = 4 * a / 180;
  g.waku_inset = 8 * a / 180;
  g.ban_inset = 12 * a / 180;

  // A picture dial carries its own marks.
  if (facepic == 1) return;
  // On small faces the dots would melt into the marks.
  if (a > 90) PrepareMinuteDots(g, a);
  PrepareHourMarks(g, a);
}

std::array<QPoint, 4> HandKite(double theta, int tip, int tail, int half, int cx, int cy) {
  const double s = std::sin(theta);
  const double c = std::cos(theta);
  return {QPoint(cx - Trunc(tail * s), cy + Trunc(tail * c)),
          QPoint(cx - Trunc(half * c), cy - Trunc(half * s)),
          QPoint(cx + Trunc(tip * s), cy - Trunc(tip * c)),
          QPoint(cx + Trunc(half * c), cy + Trunc(half * s))};
}
