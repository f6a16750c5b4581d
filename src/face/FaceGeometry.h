// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <algorithm>
#include <array>
#include <cmath>

// A length or coordinate in whole pixels: the fraction cut off towards zero,
// as every face drawing rounds.
inline int Trunc(double v) { return static_cast<int>(std::trunc(v)); }

// A line segment (x1, y1)-(x2, y2) or a box with exclusive right and bottom
// edges, depending on use.
struct FaceBox {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool operator==(const FaceBox&) const = default;
};

// Face geometry of a clock of radius a, recomputed on every showing and
// resize of the clock window. Lengths in pixels.
struct FaceGeometry {
  int hh_tip = 0, hh_tail = 0, hh_half = 0;  // hour hand: tip, tail, half width
  int mm_tip = 0, mm_tail = 0, mm_half = 0;  // minute hand
  int ss_tip = 0, ss_tail = 0, ss_half = 0;  // second hand
  int waku_inset = 0;  // inset of the inner frame disc from the window edge
  int ban_inset = 0;   // inset of the dial disc from the window edge
  std::array<FaceBox, 12> hour_marks{};   // segments, entry 0 at 12 o'clock
  std::array<FaceBox, 60> minute_dots{};  // boxes; multiples of 5 unused
};

// The pixels a face is drawn at. A window on a screen with more device
// pixels than logical ones shows a face drawn at its device size: the radius
// in the picture's pixels, and the device pixels per logical pixel, by which
// every width and offset of a fixed number of pixels grows (at scale 1 they
// are exactly as given).
struct FaceScale {
  int radius = 0;      // in the picture's pixels; 0 draws at the logical radius
  double scale = 1.0;  // device pixels per logical pixel
  // A fixed length of `pixels` logical pixels, at least one pixel.
  int Px(int pixels) const {
    return std::max(1, static_cast<int>(std::lround(pixels * scale)));
  }
};

// Recomputes the hand and inset fields from a; unless facepic is 1 also the
// mark tables (which otherwise keep what they held).
void PrepareFaceGeometry(FaceGeometry& g, int a, int facepic);

// The kite of a hand at angle theta (radians clockwise from 12 o'clock):
// tail, left, tip, right.
std::array<QPoint, 4> HandKite(double theta, int tip, int tail, int half, int cx, int cy);
