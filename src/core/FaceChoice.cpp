// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/FaceChoice.h"

// Settles the fired and unarmed cases first, so houhou decides only for an armed countdown that
// has not just rung.
bool ShowsCountdownFace(const FacePress& press) {
  if (press.countdown_fired) return true;
  if (!press.countdown_armed) return false;
  // 2999 ms is quick and 3000 is not; the lower bound keeps -1 from passing as quick.
  const bool quick = press.since_release_ms >= 0 && press.since_release_ms < kQuickRepressMs;
  switch (press.houhou) {
    case kHouhouShift:
      return press.shift;
    case kHouhouQuickRepress:
      return quick && !press.previous_countdown;
    case kHouhouReverse:
      return !(quick && press.previous_countdown);
    default:
      return false;
  }
}
