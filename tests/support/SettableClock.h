// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTimeZone>
#include <optional>

#include "platform/Clock.h"

// A clock that stands where it is put. Without a zone its wall clock is UTC
// (the local time is what was set, exactly); with a zone (SetZone) the local
// time follows that zone's rules, daylight saving included.
//
// Set() and AdvanceMs() let time pass: the monotonic and boot-time readings
// move by the same amount (backwards too, when a test sets an earlier time
// to replay a scene). SetWallClock() is a clock set by hand: only the wall
// clock moves. Suspend() is a machine asleep for a while: the wall clock and
// the boot-time reading move, the monotonic one stands still.
class SettableClock : public Clock {
 public:
  explicit SettableClock(TDateTime now = 0) : now_(now) {}
  TDateTime Now() const override;
  long long UtcMs() const override;
  int UtcOffsetAt(long long utc_ms) const override;
  long long MonotonicMs() const override { return mono_ms_; }
  long long BoottimeMs() const override { return mono_ms_ + slept_ms_; }
  long long ProcessAgeMs() const override { return process_age_ms; }

  void Set(TDateTime now);
  // date as y-m-d and time as h:m:s.ms, local
  void Set(int y, int mo, int d, int h, int m, int s, int ms = 0);
  // Time passes to the instant utc_ms.
  void SetUtcMs(long long utc_ms);
  void AdvanceMs(double ms);
  // The user sets the wall clock to the local time now: the monotonic
  // reading stays.
  void SetWallClock(TDateTime now);
  // The machine sleeps for ms milliseconds and wakes.
  void Suspend(long long ms);
  // Follows the zone from now on, keeping the instant.
  void SetZone(const QTimeZone& zone);

  // How long the program has run (what ProcessAgeMs says).
  long long process_age_ms = 0;

 private:
  void MoveWall(TDateTime now);

  TDateTime now_;         // without a zone
  long long utc_ms_ = 0;  // with a zone
  long long mono_ms_ = 0;
  long long slept_ms_ = 0;  // time spent suspended
  std::optional<QTimeZone> zone_;
};

// Local date-time as a day count, from y-m-d h:m:s.
TDateTime LocalDateTime(int y, int mo, int d, int h, int m, int s = 0, int ms = 0);
// Milliseconds since 1970 of a date-time written as "2026-03-08T07:00:00",
// read as UTC (or as a wall-clock reading, for LocalToUtcMs).
long long UtcOf(const char* iso);
