// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSize>
#include <cstdint>

#include "face/FaceGeometry.h"
#include "face/Sprites.h"
#include "platform/Clock.h"
#include "platform/Color.h"

class Canvas;
class Random;
struct SharedState;

// What one showing of the clock window draws besides the time: the colour
// of the name, the countdown face's target and turning step, and the balls
// of a firing slot or the star effect of a press. The window keeps one and
// sets it up again at each showing; what a showing does not set up stays
// from the one before.
struct ClockShowing {
  TColor text_color = clBlack;     // colour of the name on the face
  TDateTime countdown_target = 0;  // when the countdown face reaches zero
  std::uint16_t spin_step = 1;     // countdown face animation, 1..60
  std::int32_t sprite_count = 0;   // balls or stars of this showing
  BallArray balls;                 // entries 1..sprite_count
  StarTable stars{};               // entries 1..5
  FaceGeometry face_geometry;      // of the window's radius
  // Balls or stars were set up: the window ticks at the sprites' pace.
  bool sprite_pace = false;

  // Sets up a showing of the window of radius a, `window` large, at `now`:
  // draws the name colour, then (unless the settings dialog previews the
  // countdown) the balls while alarm_shown is set, else the star effect
  // while show_effect is set.
  void Begin(const SharedState& state, TDateTime now, Random& random, int a, QSize window);
  // Moves and draws the sprites of one analog frame: the balls while
  // alarm_shown is set, the star effect while show_effect is set. The
  // canvas has `scale` device pixels per pixel of the window.
  void DrawSprites(Canvas& canvas, const SharedState& state, int a, int width, double scale);
};
