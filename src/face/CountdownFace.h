// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "face/FaceGeometry.h"
#include "platform/Clock.h"

class Canvas;
struct SharedState;

// Hours, minutes and seconds between a target and a time of day, modulo one
// day, seconds cut.
struct RemainingTime {
  int hours = 0, minutes = 0, seconds = 0;
};
RemainingTime CountdownRemaining(TDateTime target, TDateTime now);

// Paints one frame of the three-ring countdown face onto a canvas of the
// clock window's size, at the radius of `size` (the geometry must be of that
// radius). While state.showing.alarm_shown is set the middle and inner rings show the
// turning pattern of spin_step, which this call advances (1..60, then 1
// again).
void DrawCountdownFace(Canvas& canvas, const SharedState& state, const FaceGeometry& g,
                       TDateTime countdown_target, TDateTime now, std::uint16_t& spin_step,
                       const FaceScale& size = {});
