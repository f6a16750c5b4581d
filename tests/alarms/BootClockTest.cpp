// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QTest>
#include <memory>

#include "TestSupport.h"
#include "alarms/AlarmDispatcher.h"
#include "platform/Clock.h"
#include "platform/SleepWatcher.h"
#include "support/FakeMediaPlayer.h"
#include "support/ManualWakeTimer.h"

namespace {

class NoView : public AlarmView {
 public:
  bool ClockWindowHidden() const override { return true; }
};

// The system's clock reads the boot-time clock for the countdown, a lead
// the clocks had before the watch of the sleeps began is no sleep, and a
// countdown runs its length. The ctest entry boot_clock_namespace_tests
// runs this in a time namespace whose boot-time clock is ahead of its
// monotonic one by TICKWELL_BOOT_AHEAD_MS (unshare --time --boottime),
// where a clock that read the monotonic clock fails.
TEST(BootClockTest, TheCountdownAndTheSleepsReadTheBootClock) {
  const long long ahead = qEnvironmentVariableIntValue("TICKWELL_BOOT_AHEAD_MS");
  SystemClock clock;
  EXPECT_GE(clock.BoottimeMs() - clock.MonotonicMs(), ahead - 1000)
      << "the boot-time clock, not the monotonic one";

  ScopedEnv no_bus("DBUS_SYSTEM_BUS_ADDRESS", QByteArray("unix:path=/nonexistent/bus"));
  SleepWatcher watcher(clock);
  bool settled = false;
  int resumes = 0;
  watcher.on_settled = [&settled] { settled = true; };
  watcher.on_resume = [&resumes](long long, long long) { ++resumes; };
  watcher.Watch();
  ASSERT_TRUE(QTest::qWaitFor([&settled] { return settled; }, 10000));
  watcher.Look();
  EXPECT_EQ(resumes, 0) << "the lead the namespace began with is no sleep";

  SharedState state;
  NoView view;
  AlarmDispatcher dispatcher(state, clock, view, std::make_unique<FakeMediaPlayer>(),
                             std::make_unique<ManualWakeTimer>());
  dispatcher.Start();
  state.alarms[0].onset = true;
  state.alarms[0].time = AddSeconds(TimeOfDay(clock.Now()), 600);
  dispatcher.Reschedule();
  EXPECT_NEAR(static_cast<double>(dispatcher.SinceDue(0)), -600000.0, 1500.0);
  EXPECT_NEAR(static_cast<double>(dispatcher.NextDueUtcMs() - clock.UtcMs()), 600000.0, 1500.0);
  dispatcher.Shutdown();
}

}  // namespace
