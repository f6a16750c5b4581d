#pragma once

#include <QDateTime>

// Date-times are day counts as doubles: days since 1899-12-30 00:00 local
// time, the fraction being the time of day.
using TDateTime = double;

constexpr double kSecondsPerDay = 86400.0;
constexpr double kMsPerDay = 86400000.0;

// t plus n seconds, as the dispatcher and the dialogs count it.
inline TDateTime AddSeconds(TDateTime t, double n) { return (t * kSecondsPerDay + n) / kSecondsPerDay; }
// The time-of-day part of a date-time, in [0, 1).
double TimeOfDay(TDateTime t);
TDateTime EncodeTime(int h, int m, int s, int ms = 0);
// Splits a time of day (any date part is dropped) into its fields;
// milliseconds are rounded to the nearest millisecond.
void DecodeTime(TDateTime t, int* h, int* m, int* s, int* ms);
QDateTime ToQDateTime(TDateTime t);
TDateTime FromQDateTime(const QDateTime& dt);

// Where every window reads the local date and time. The program gives each
// window the same clock; tests give a settable one.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual TDateTime Now() const = 0;
};

// The system's local time (so a program started under faketime sees that).
class SystemClock : public Clock {
 public:
  TDateTime Now() const override;
};

// A clock that stands where it is put.
class SettableClock : public Clock {
 public:
  explicit SettableClock(TDateTime now = 0) : now_(now) {}
  TDateTime Now() const override { return now_; }
  void Set(TDateTime now) { now_ = now; }
  // date as y-m-d and time as h:m:s.ms
  void Set(int y, int mo, int d, int h, int m, int s, int ms = 0);
  void AdvanceMs(double ms) { now_ += ms / kMsPerDay; }

 private:
  TDateTime now_;
};
