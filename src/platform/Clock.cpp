// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Clock.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include <sys/syscall.h>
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

// The boot-time clock read straight from the kernel, past whatever the
// program's libraries put in front of clock_gettime (a preloaded time
// faker): the program's start and its age are read the same way.
__attribute__((no_sanitize("address", "undefined"))) long long KernelBoottimeMs() {
  struct timespec ts {};
#if defined(__LP64__) && defined(SYS_clock_gettime)
  // (Where time_t has 64 bits the system call takes the same timespec.)
  if (::syscall(SYS_clock_gettime, CLOCK_BOOTTIME, &ts) != 0)
    ::syscall(SYS_clock_gettime, CLOCK_MONOTONIC, &ts);
#else
  if (::clock_gettime(CLOCK_BOOTTIME, &ts) != 0) ::clock_gettime(CLOCK_MONOTONIC, &ts);
#endif
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// When the program itself started. The kernel notes only when the process
// was made (the fork): a process that ran a shell for a while before it
// exec'd the program would seem that much older, and an alarm missed before
// the program existed would ring at its start. Nor does it note the exec.
// The earliest the program can note it is here: the dynamic loader calls
// the executable's pre-initialisers once every library is mapped and bound,
// before any library's initialiser runs. What is counted from here: the
// libraries' initialisers and the program's start-up, everything a busy
// machine can make slow after the files are in memory.
// (Nothing may be instrumented here: the sanitizers are not set up yet.)
long long program_start_boot_ms = -1;

__attribute__((no_sanitize("address", "undefined"))) void NoteProgramStart(int, char**, char**) {
  program_start_boot_ms = KernelBoottimeMs();
}

__attribute__((section(".preinit_array"), used)) void (*const kNoteProgramStart)(int, char**,
                                                                                   char**) =
    &NoteProgramStart;

// Where the pre-initialisers do not run (the code built into a shared
// library): the static initialisation of this file, later in the loading.
const long long kStaticInitBoot = KernelBoottimeMs();

}  // namespace

long long SystemClock::ProcessAgeMs() const {
  const long long start = program_start_boot_ms >= 0 ? program_start_boot_ms : kStaticInitBoot;
  return std::max(0LL, KernelBoottimeMs() - start);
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
