// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "platform/Clock.h"
#include "support/SettableClock.h"

namespace {

// Puts TZ for one test and the old value back afterwards.
class ScopedTz {
 public:
  explicit ScopedTz(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~ScopedTz() {
    if (old_)
      ::setenv("TZ", old_->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }

 private:
  std::optional<std::string> old_;
};

// The system clock follows TZ: its offsets change where the zone's rules say,
// local times convert to the instants the dispatcher rings at, and a TZ
// that names no zone counts as UTC.
TEST(SystemClockTest, FollowsTheZoneOfTz) {
  const SystemClock clock;
  {
    ScopedTz tz("America/New_York");
    EXPECT_EQ(clock.UtcOffsetAt(UtcOf("2026-03-08T06:59:59")), -5 * 3600);
    EXPECT_EQ(clock.UtcOffsetAt(UtcOf("2026-03-08T07:00:00")), -4 * 3600);
    const struct {
      const char* local;
      const char* utc;
    } cases[] = {
        {"2026-03-08T01:30:00", "2026-03-08T06:30:00"},  // before the gap
        {"2026-03-08T02:30:00", "2026-03-08T07:00:00"},  // skipped: the jump
        {"2026-03-08T03:00:00", "2026-03-08T07:00:00"},
        {"2026-11-01T01:30:00", "2026-11-01T05:30:00"},  // repeated: its first pass
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.local);
      EXPECT_EQ(LocalToUtcMs(UtcOf(c.local), clock), UtcOf(c.utc));
    }
    // Now(), UtcMs() and the offset tell the same time.
    const long long utc = clock.UtcMs();
    const long long local = LocalMsFromDateTime(clock.Now());
    EXPECT_NEAR(static_cast<double>(local - utc - clock.UtcOffsetAt(utc) * 1000LL), 0, 1000);
  }
  {
    ScopedTz tz("Nowhere/Atlantis");
    EXPECT_EQ(clock.UtcOffsetAt(UtcOf("2026-03-08T07:00:00")), 0);
    EXPECT_EQ(LocalToUtcMs(UtcOf("2026-03-08T02:30:00"), clock), UtcOf("2026-03-08T02:30:00"));
  }
  // The monotonic reading never goes back.
  const long long a = clock.MonotonicMs();
  EXPECT_LE(a, clock.MonotonicMs());
}

}  // namespace
