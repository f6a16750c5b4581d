// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <cmath>

// Date-times are day counts as doubles: days since 1899-12-30 00:00 local
// time, the fraction being the time of day.
using TDateTime = double;

constexpr double kSecondsPerDay = 86400.0;
constexpr double kMsPerDay = 86400000.0;
constexpr long long kMsPerDayInt = 86400000LL;

// t plus n seconds, as the dispatcher and the dialogs count it.
inline TDateTime AddSeconds(TDateTime t, double n) {
  return (t * kSecondsPerDay + n) / kSecondsPerDay;
}
// The time-of-day part of a date-time, in [0, 1).
double TimeOfDay(TDateTime t);
// The same in whole milliseconds, rounded to the nearest, in [0, kMsPerDayInt).
long long TimeOfDayMs(TDateTime t);
TDateTime EncodeTime(int h, int m, int s, int ms = 0);
// Splits a time of day (any date part is dropped) into its fields;
// milliseconds are rounded to the nearest millisecond.
void DecodeTime(TDateTime t, int* h, int* m, int* s, int* ms);
QDateTime ToQDateTime(TDateTime t);
TDateTime FromQDateTime(const QDateTime& dt);

// Wall-clock milliseconds: milliseconds since 1970-01-01 00:00 of the
// local wall clock (or of UTC), counted as if every day had 24 hours.
constexpr double kDaysTo1970 = 25569.0;  // 1899-12-30 to 1970-01-01
inline long long LocalMsFromDateTime(TDateTime t) {
  return static_cast<long long>(std::llround((t - kDaysTo1970) * kMsPerDay));
}
inline TDateTime DateTimeFromLocalMs(long long ms) { return kDaysTo1970 + ms / kMsPerDay; }

// Where every window reads the date and time. The program gives each window
// the same clock; tests give a settable one.
//
// Now() is the local date and time. The alarm dispatcher also needs the
// instant (UTC), the zone's offset at any instant (so that it can tell a
// day whose clock jumps for daylight saving), a monotonic reading (what its
// timers count: it stands still while the machine is suspended) and a
// boot-time reading (a countdown is a duration of the time the user waits,
// untouched by a clock that is set, suspend included). The defaults
// describe a clock with no zone whose wall clock never jumps.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual TDateTime Now() const = 0;
  // Milliseconds since 1970-01-01 00:00 UTC.
  virtual long long UtcMs() const { return LocalMsFromDateTime(Now()); }
  // Local time minus UTC, in seconds, at the instant utc_ms.
  virtual int UtcOffsetAt(long long utc_ms) const {
    (void)utc_ms;
    return 0;
  }
  // Milliseconds of a clock that only ever runs forward at the pace of real
  // time, whatever is done to the wall clock; its origin means nothing.
  virtual long long MonotonicMs() const { return UtcMs(); }
  // Milliseconds of a clock that runs like the monotonic one and also
  // through a suspend of the machine; its origin means nothing.
  virtual long long BoottimeMs() const { return MonotonicMs(); }
  // Milliseconds since the program itself was started (not the process
  // that became it by an exec), its libraries' initialisation included.
  virtual long long ProcessAgeMs() const { return 0; }
};

// The system's clock and time zone (TZ). A program started under faketime
// sees that time.
class SystemClock : public Clock {
 public:
  TDateTime Now() const override;
  long long UtcMs() const override;
  int UtcOffsetAt(long long utc_ms) const override;
  long long MonotonicMs() const override;
  long long BoottimeMs() const override;
  long long ProcessAgeMs() const override;
};

// The first instant (UTC milliseconds) at which the wall clock of the
// clock's zone reads local_ms or later: the time itself where it exists,
// its first pass where the hour is repeated (the clock set back), and the
// moment of the jump where the time is skipped (the clock set forward).
long long LocalToUtcMs(long long local_ms, const Clock& zone);
