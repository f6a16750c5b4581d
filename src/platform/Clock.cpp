// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Clock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <unistd.h>

namespace {
const QDate kEpoch(1899, 12, 30);
}

double TimeOfDay(TDateTime t) {
  double f = t - std::floor(t);
  if (f >= 1.0) f = 0.0;
  return f;
}

long long TimeOfDayMs(TDateTime t) { return std::llround(TimeOfDay(t) * kMsPerDay) % kMsPerDayInt; }

TDateTime EncodeTime(int h, int m, int s, int ms) {
  return (h * 3600000.0 + m * 60000.0 + s * 1000.0 + ms) / kMsPerDay;
}

void DecodeTime(TDateTime t, int* h, int* m, int* s, int* ms) {
  const long long total = TimeOfDayMs(t);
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

long long SystemClock::UtcMs() const { return QDateTime::currentMSecsSinceEpoch(); }

int SystemClock::UtcOffsetAt(long long utc_ms) const {
  return QDateTime::fromMSecsSinceEpoch(utc_ms, Qt::LocalTime).offsetFromUtc();
}

namespace {

long long ClockMs(clockid_t id) {
  struct timespec ts {};
  ::clock_gettime(id, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

long long SystemClock::MonotonicMs() const { return ClockMs(CLOCK_MONOTONIC); }

long long SystemClock::BoottimeMs() const {
#ifdef CLOCK_BOOTTIME
  return ClockMs(CLOCK_BOOTTIME);
#else
  return ClockMs(CLOCK_MONOTONIC);
#endif
}

namespace {

// When the kernel started this process, on the boot-time clock: field 22
// of /proc/self/stat, in clock ticks. The loading of the libraries (seconds
// on a busy machine) comes before anything of the program runs, so only
// the kernel knows it. -1 where it cannot be read.
long long KernelStartBootMs() {
  std::FILE* stat = std::fopen("/proc/self/stat", "re");
  if (!stat) return -1;
  char line[1024];
  const size_t length = std::fread(line, 1, sizeof line - 1, stat);
  std::fclose(stat);
  line[length] = '\0';
  // The command's name, in parentheses, may itself hold spaces and
  // parentheses; the fields counted here follow its last parenthesis.
  const char* field = std::strrchr(line, ')');
  const long ticks_per_second = ::sysconf(_SC_CLK_TCK);
  if (!field || ticks_per_second <= 0) return -1;
  for (int n = 2; n < 22; ++n) {
    field = std::strchr(field + 1, ' ');
    if (!field) return -1;
  }
  char* end = nullptr;
  const unsigned long long ticks = std::strtoull(field + 1, &end, 10);
  if (end == field + 1) return -1;
  return static_cast<long long>(ticks * 1000 / static_cast<unsigned long long>(ticks_per_second));
}

// Read while the program is loaded, before main() runs.
const long long kKernelStartBoot = KernelStartBootMs();
const long long kProcessStartMono = ClockMs(CLOCK_MONOTONIC);

}  // namespace

long long SystemClock::ProcessAgeMs() const {
  if (kKernelStartBoot >= 0) {
    const long long age = BoottimeMs() - kKernelStartBoot;
    if (age >= 0) return age;
  }
  return MonotonicMs() - kProcessStartMono;
}

long long LocalToUtcMs(long long local_ms, const Clock& zone) {
  // Offsets stay within a day, and a zone changes its offset far less often
  // than twice in two days.
  const long long before = zone.UtcOffsetAt(local_ms - kMsPerDayInt) * 1000LL;
  const long long after = zone.UtcOffsetAt(local_ms + kMsPerDayInt) * 1000LL;
  const auto wall = [&zone](long long utc) { return utc + zone.UtcOffsetAt(utc) * 1000LL; };
  long long best = 0;
  bool found = false;
  for (const long long offset : {before, after}) {
    const long long utc = local_ms - offset;
    if (wall(utc) != local_ms) continue;
    if (!found || utc < best) best = utc;
    found = true;
  }
  if (found) return best;
  // Skipped: the first instant whose wall time lies past local_ms.
  long long lo = local_ms - std::max(before, after);
  long long hi = local_ms - std::min(before, after);
  if (wall(lo) >= local_ms || wall(hi) < local_ms) return local_ms - before;
  while (hi - lo > 1) {
    const long long mid = lo + (hi - lo) / 2;
    if (wall(mid) >= local_ms)
      hi = mid;
    else
      lo = mid;
  }
  return hi;
}
