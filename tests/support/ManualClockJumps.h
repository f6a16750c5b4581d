// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/WallClockWatch.h"

// Stands in for the watch of the wall clock: it reports a jump (a clock set
// by hand, a resume from suspend) only when a test calls Jump().
class ManualClockJumps : public ClockJumpSource {
 public:
  void Jump() {
    if (on_jump) on_jump();
  }
};
