#include "platform/Clock.h"

#include <cmath>

namespace {
const QDate kEpoch(1899, 12, 30);
constexpr long long kMsPerDayInt = 86400000;
}

double TimeOfDay(TDateTime t) {
  double f = t - std::floor(t);
  if (f >= 1.0) f = 0.0;
  return f;
}

TDateTime EncodeTime(int h, int m, int s, int ms) {
  return (h * 3600000.0 + m * 60000.0 + s * 1000.0 + ms) / kMsPerDay;
}

void DecodeTime(TDateTime t, int* h, int* m, int* s, int* ms) {
  long long total = std::llround(TimeOfDay(t) * kMsPerDay) % kMsPerDayInt;
  *h = static_cast<int>(total / 3600000);
  *m = static_cast<int>(total / 60000 % 60);
  *s = static_cast<int>(total / 1000 % 60);
  *ms = static_cast<int>(total % 1000);
}

QDateTime ToQDateTime(TDateTime t) {
  // Far beyond the calendar's years (and for infinities and NaN) there is
  // no date.
  if (!(std::fabs(t) < 1e12)) return {};
  double day = std::floor(t);
  long long ms = std::llround((t - day) * kMsPerDay);
  // From 23:59:59.9995 on the nearest millisecond is the next midnight.
  if (ms >= kMsPerDayInt) {
    ms -= kMsPerDayInt;
    day += 1;
  }
  return QDateTime(kEpoch.addDays(static_cast<qint64>(day)),
                   QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

TDateTime FromQDateTime(const QDateTime& dt) {
  const qint64 days = kEpoch.daysTo(dt.date());
  return static_cast<double>(days) + dt.time().msecsSinceStartOfDay() / kMsPerDay;
}

TDateTime SystemClock::Now() const { return FromQDateTime(QDateTime::currentDateTime()); }

void SettableClock::Set(int y, int mo, int d, int h, int m, int s, int ms) {
  now_ = FromQDateTime(QDateTime(QDate(y, mo, d), QTime(h, m, s, ms)));
}
