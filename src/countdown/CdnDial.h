// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>

class Canvas;
struct SharedState;

// Paints the countdown dialog's dial onto a canvas of 2d x 2d pixels, d being
// half the canvas height: seconds in the outer ring, minutes in the middle
// ring, hours in the inner disc, each as a sector from 12 o'clock clockwise
// (6 degrees a second or minute, 30 degrees an hour), in the countdown
// colours of the shared state. A zero value draws no sector. `scale` is the
// device pixels per logical pixel of the canvas: fixed widths grow with it.
void PaintCdnDial(Canvas& canvas, const SharedState& state, int hours, int minutes, int seconds,
                  double scale = 1.0);

// Where the sector for the angle theta (radians clockwise from 12 o'clock)
// starts: the point at that angle on the circle of radius d round the dial
// centre (d, d), truncated. Hours 12 give (d - 1, 0), so twelve hours leave a
// sliver just left of 12 o'clock.
QPoint CdnDialStartPoint(int d, double theta);
