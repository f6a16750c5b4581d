// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/WakeTimer.h"

// A wake-up timer that records the waits it is given and fires only when a
// test calls Fire().
class ManualWakeTimer : public WakeTimer {
 public:
  void Start(int ms) override {
    active = true;
    interval = ms;
    ++starts;
  }
  void Stop() override { active = false; }
  bool IsActive() const override { return active; }
  int Interval() const override { return interval; }
  // The wait has run out: what the real timer does.
  void Fire() {
    if (on_timeout) on_timeout();
  }

  bool active = false;
  int interval = 0;
  int starts = 0;
};
