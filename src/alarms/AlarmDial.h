// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <QString>
#include <array>

#include "platform/Color.h"

class Canvas;
struct SharedState;

// The small dial of an alarm panel: 100 x 100 pixels, radius 50, two frame
// rings, twelve marks, an hour and a minute hand. Its face colour tells
// morning from afternoon.

constexpr int kDialSize = 100;

// Face colour, its outline colour and the label, chosen by the hour: hours
// 0..11 are morning; every other value (12..23, and the -1 of a field not
// filled yet) is afternoon.
struct DialFace {
  TColor face;
  TColor outline;  // ContrastColor(face)
  QString label;   // "AM" or "PM"
};
DialFace DialFaceFor(int hour);

// The hands' polygons on a dial of the given radius (centre (radius,
// radius)): tail, side, tip, other side. Any integers are drawn (a minute of
// -1 points 6 degrees before 12 o'clock).
struct DialHands {
  std::array<QPoint, 4> hour;
  std::array<QPoint, 4> minute;
};
DialHands DialHandsAt(int hour, int minute, int radius = kDialSize / 2);

// Paints the whole dial for hour:minute onto a 100 x 100 canvas, with the
// panel's colour in the four corners outside the outer ring. A larger square
// canvas (the device pixels of a scaled screen) gets the same dial scaled.
void PaintAlarmDial(Canvas& canvas, const SharedState& state, TColor background, int hour,
                    int minute);
