// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "core/SharedState.h"

// What a press on the button knows when it chooses the face the clock
// window opens with.
struct FacePress {
  bool countdown_armed = false;           // the countdown slot is armed
  std::int16_t houhou = kHouhouReverse;   // the chosen rule (kHouhou...)
  bool shift = false;                     // SHIFT was held at the press
  long long since_release_ms = -1;        // since the last release (boot clock); -1: none yet
  bool previous_countdown = false;        // the last showing was the countdown face
  bool countdown_fired = false;           // the countdown has just rung
};

// A press this soon after the last release is a quick one.
inline constexpr long long kQuickRepressMs = 3000;

// Whether the press shows the countdown face rather than the clock. Without
// an armed countdown it is the clock, whatever the rule, unless the
// countdown has just rung: then its face shows. A press is quick when it
// comes within kQuickRepressMs of the last release (none before the first
// release, nor when the boot clock has gone back). The rules:
// - kHouhouShift: the countdown while SHIFT is held;
// - kHouhouQuickRepress: the countdown on a quick press after a showing of
//   the clock (a second quick press goes back to the clock);
// - kHouhouReverse: the countdown, but the clock on a quick press after a
//   showing of the countdown;
// - any other value: the clock.
bool ShowsCountdownFace(const FacePress& press);
