// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "TestSupport.h"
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

// The program's age counts from when the process was started, the loading
// of its libraries included: an alarm that fell due while a busy machine
// loaded them rings late instead of being taken for missed. A new process
// of this executable is held back 1.5 s before its main() by a preloaded
// library and tells its age.
TEST(SystemClockTest, TheAgeCountsTheLoadingBeforeTheProgram) {
  if (qEnvironmentVariableIsSet("TICKWELL_TEST_SLOW_START")) {
    std::printf("age %lld\n", SystemClock().ProcessAgeMs());
    return;
  }
  constexpr long long kHeldMs = 1500;
  QProcess run;
  QProcessEnvironment env = EnvironmentPreloading(TICKWELL_SLOW_START);
  env.insert("TICKWELL_TEST_SLOW_START", "1");
  env.insert("TICKWELL_SLOW_START_MS", QString::number(kHeldMs));
  run.setProcessEnvironment(env);
  QElapsedTimer watch;
  watch.start();
  run.start(QCoreApplication::applicationFilePath(),
            {"--gtest_filter=SystemClockTest.TheAgeCountsTheLoadingBeforeTheProgram"});
  ASSERT_TRUE(run.waitForFinished(120000)) << "the held-back run did not end";
  const long long elapsed = watch.elapsed();
  const QString output = QString::fromUtf8(run.readAllStandardOutput());
  ASSERT_EQ(run.exitCode(), 0) << output.toStdString();
  const QRegularExpressionMatch age = QRegularExpression("age (-?\\d+)").match(output);
  ASSERT_TRUE(age.hasMatch()) << output.toStdString();
  EXPECT_GE(age.captured(1).toLongLong(), kHeldMs);
  // Nor older than the run as this side saw it (the kernel counts the start
  // in ticks, so it may read up to one tick early).
  EXPECT_LE(age.captured(1).toLongLong(), elapsed + 1000 / ::sysconf(_SC_CLK_TCK));
}

// The age counts from the start of the program itself, not of the process
// that became it: a shell that slept 3 s and then exec'd this executable
// gives it none of those seconds, so an alarm missed before the program
// existed is not taken for one that fell due while it loaded.
TEST(SystemClockTest, TheAgeCountsFromTheProgramNotFromTheShellThatExecdIt) {
  if (qEnvironmentVariableIsSet("TICKWELL_TEST_EXECD_AGE")) {
    std::printf("age %lld\n", SystemClock().ProcessAgeMs());
    return;
  }
  constexpr long long kShellMs = 3000;
  QProcess run;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("TICKWELL_TEST_EXECD_AGE", "1");
  run.setProcessEnvironment(env);
  QElapsedTimer watch;
  watch.start();
  run.start("/bin/sh",
            {"-c", "sleep 3; exec \"$0\" \"$1\"", QCoreApplication::applicationFilePath(),
             "--gtest_filter=SystemClockTest.TheAgeCountsFromTheProgramNotFromTheShellThatExecdIt"});
  ASSERT_TRUE(run.waitForFinished(120000)) << "the run did not end";
  const long long elapsed = watch.elapsed();
  const QString output = QString::fromUtf8(run.readAllStandardOutput());
  ASSERT_EQ(run.exitCode(), 0) << output.toStdString();
  const QRegularExpressionMatch age = QRegularExpression("age (-?\\d+)").match(output);
  ASSERT_TRUE(age.hasMatch()) << output.toStdString();
  EXPECT_GE(age.captured(1).toLongLong(), 0);
  // The program ran for no more than what the run took beyond the shell's sleep.
  EXPECT_LE(age.captured(1).toLongLong(), elapsed - kShellMs);
}

}  // namespace
