// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

#include "platform/MachineWakeup.h"
#include "platform/SleepWatcher.h"

// Records every wake-up the machine is asked for (-1: removed).
class RecordingWakeup : public MachineWakeup {
 public:
  void WakeAt(long long utc_ms) override {
    asked.push_back(utc_ms);
    if (outliving) outliving->push_back(utc_ms);
  }
  // The one armed now, -1 for none.
  long long Armed() const { return asked.empty() ? -1 : asked.back(); }
  std::vector<long long> asked;
  // Gets the same record, and keeps it after the recorder has gone.
  std::vector<long long>* outliving = nullptr;
};

// Stands in for the watch of the machine's sleeps: a resume is reported only
// when a test calls Resume().
class ManualSleeps : public SleepSource {
 public:
  void Watch() override { ++watches; }
  void Look() override { ++looks; }
  void Resume(long long sleep_utc, long long resume_utc) {
    if (on_resume) on_resume(sleep_utc, resume_utc);
  }
  int watches = 0;
  int looks = 0;
};
