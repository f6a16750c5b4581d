// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/SettableClock.h"

#include <cmath>

// Keeps the wall clock in one of two forms, now_ without a zone and utc_ms_ with one, and zone_
// decides which counts. MoveWall() changes the wall clock alone; Set() and SetUtcMs() also add the
// difference in UTC to mono_ms_.
TDateTime SettableClock::Now() const {
  if (!zone_) return now_;
  return DateTimeFromLocalMs(utc_ms_ + UtcOffsetAt(utc_ms_) * 1000LL);
}

long long SettableClock::UtcMs() const { return zone_ ? utc_ms_ : LocalMsFromDateTime(now_); }

int SettableClock::UtcOffsetAt(long long utc_ms) const {
  if (!zone_) return 0;
  return zone_->offsetFromUtc(QDateTime::fromMSecsSinceEpoch(utc_ms, QTimeZone::utc()));
}

void SettableClock::MoveWall(TDateTime now) {
  if (zone_)
    utc_ms_ = LocalToUtcMs(LocalMsFromDateTime(now), *this);
  else
    now_ = now;
}

void SettableClock::Set(TDateTime now) {
  const long long before = UtcMs();
  MoveWall(now);
  // The difference is taken in UTC: going from 01:30 to 03:30 across a one-hour spring change adds
  // 3600000 ms, not 7200000.
  mono_ms_ += UtcMs() - before;
}

void SettableClock::Set(int y, int mo, int d, int h, int m, int s, int ms) {
  Set(LocalDateTime(y, mo, d, h, m, s, ms));
}

void SettableClock::SetUtcMs(long long utc_ms) {
  // Computed first, since the assignment below changes what UtcMs() returns.
  mono_ms_ += utc_ms - UtcMs();
  if (zone_)
    utc_ms_ = utc_ms;
  else
    now_ = DateTimeFromLocalMs(utc_ms);
}

void SettableClock::AdvanceMs(double ms) {
  mono_ms_ += std::llround(ms);
  if (zone_)
    utc_ms_ += std::llround(ms);
  else
    now_ += ms / kMsPerDay;
}

void SettableClock::SetWallClock(TDateTime now) { MoveWall(now); }

void SettableClock::Suspend(long long ms) {
  slept_ms_ += ms;
  if (zone_)
    utc_ms_ += ms;
  else
    now_ += ms / kMsPerDay;
}

void SettableClock::SetZone(const QTimeZone& zone) {
  // Read before zone_ is set, because UtcMs() answers from utc_ms_ afterwards.
  const long long instant = UtcMs();
  zone_ = zone;
  utc_ms_ = instant;
}

long long UtcOf(const char* iso) {
  QDateTime dt = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
  // A text without an offset parses as local time; this keeps its date and hour and reads them as
  // UTC.
  dt.setTimeZone(QTimeZone::utc());
  return dt.toMSecsSinceEpoch();
}

TDateTime LocalDateTime(int y, int mo, int d, int h, int m, int s, int ms) {
  return FromQDateTime(QDateTime(QDate(y, mo, d), QTime(h, m, s, ms)));
}
