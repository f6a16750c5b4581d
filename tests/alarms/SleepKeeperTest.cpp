// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QTimeZone>
#include <memory>
#include <vector>

#include "TestSupport.h"
#include "alarms/AlarmDispatcher.h"
#include "alarms/SleepKeeper.h"
#include "alarms/SleptThrough.h"
#include "platform/Application.h"
#include "support/FakeMediaPlayer.h"
#include "support/ManualClockJumps.h"
#include "support/ManualSleeps.h"
#include "support/ManualWakeTimer.h"
#include "support/RecordingMessageService.h"
#include "support/SettableClock.h"

namespace {

class QuietView : public AlarmView {
 public:
  bool ClockWindowHidden() const override { return true; }
};

QString Line(const char* time) {
  return QString::fromUtf8(time) +
         QStringLiteral(" のアラームは、コンピューターが休止している間に過ぎました。");
}

// Which daily table a sleep passed over, in Tokyo (no daylight saving) and
// in New York (its spring-forward night). Armed: slot 1 at 7:00 (every
// day), slot 2 at 7:30 (ring once), slot 4 at 23:05; disarmed: slot 3 at
// 6:30; slot 0, a countdown, is never named.
TEST(SleptThroughTest, TheSlotsWhoseTimePassedDuringTheSleep) {
  struct Case {
    const char* what;
    const char* zone;
    const char* sleep_local;  // the wall clock as the machine went to sleep
    const char* resume_local;
    std::vector<int> named;
  };
  const Case cases[] = {
      {"a night: both morning alarms",
       "Asia/Tokyo",
       "2026-12-17T23:30:00",
       "2026-12-18T08:00:00",
       {1, 2}},
      {"woken before the first", "Asia/Tokyo", "2026-12-17T23:30:00", "2026-12-18T06:59:00", {}},
      {"between the two", "Asia/Tokyo", "2026-12-18T07:10:00", "2026-12-18T08:00:00", {2}},
      {"resumed inside the first one's window: it rings, not named",
       "Asia/Tokyo",
       "2026-12-18T06:00:00",
       "2026-12-18T07:00:01.500",
       {}},
      {"resumed just after its window",
       "Asia/Tokyo",
       "2026-12-18T06:00:00",
       "2026-12-18T07:00:02.500",
       {1}},
      {"slept while the 7:00 one rang, for five minutes",
       "Asia/Tokyo",
       "2026-12-18T07:00:30",
       "2026-12-18T07:05:30",
       {}},
      {"slept while the 7:00 one rang, into the next day",
       "Asia/Tokyo",
       "2026-12-18T07:00:30",
       "2026-12-19T07:05:30",
       {1, 2, 4}},
      {"three days: each once, in the order of their times",
       "Asia/Tokyo",
       "2026-12-14T22:00:00",
       "2026-12-17T12:00:00",
       {1, 2, 4}},
      {"three days, resumed inside the 7:00 window",
       "Asia/Tokyo",
       "2026-12-14T22:00:00",
       "2026-12-17T07:00:01",
       {2, 4}},
      {"the clock set back during the sleep",
       "Asia/Tokyo",
       "2026-12-18T08:00:00",
       "2026-12-18T06:00:00",
       {}},
      {"the clock set back, still past 7:00",
       "Asia/Tokyo",
       "2026-12-18T09:00:00",
       "2026-12-18T07:40:00",
       {}},
      {"a second of sleep", "Asia/Tokyo", "2026-12-18T07:29:59", "2026-12-18T07:30:00", {}},
      {"spring forward, 01:00 to 08:00 (the hour 02:00-03:00 does not exist)",
       "America/New_York",
       "2026-03-08T01:00:00",
       "2026-03-08T08:00:00",
       {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SettableClock zone;
    zone.SetZone(QTimeZone(QByteArray(c.zone)));
    std::array<Talarm, 7> table{};
    table[0].onset = true;
    table[0].time = EncodeTime(7, 15, 0);
    table[1].onset = true;
    table[1].time = EncodeTime(7, 0, 0);
    table[2].onset = true;
    table[2].one = true;
    table[2].time = EncodeTime(7, 30, 0);
    table[3].onset = false;
    table[3].time = EncodeTime(6, 30, 0);
    table[4].onset = true;
    table[4].time = EncodeTime(23, 5, 0);
    const long long sleep = LocalToUtcMs(UtcOf(c.sleep_local), zone);
    const long long resume = LocalToUtcMs(UtcOf(c.resume_local), zone);
    EXPECT_EQ(SlotsSleptThrough(table, sleep, resume, zone), c.named);
  }
}

TEST(SleptThroughTest, OneLinePerTimeOfDay) {
  std::array<Talarm, 7> table{};
  table[1].time = EncodeTime(7, 0, 0);
  table[2].time = EncodeTime(23, 5, 0);
  table[5].time = EncodeTime(7, 0, 0);
  EXPECT_EQ(SleptThroughMessage(table, {1, 5, 2}), Line("7:00") + "\n" + Line("23:05"));
  EXPECT_EQ(SleptThroughMessage(table, {}), QString());
}

// The keeper with the dispatcher, a settable clock in Tokyo, a wake-up that
// records and a watch of the sleeps that the test drives.
class SleepKeeperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hook = std::make_unique<ErrorHook>(messages);
    clock.SetZone(QTimeZone(QByteArray("Asia/Tokyo")));
    clock.SetUtcMs(Utc("2026-12-18T06:00:00"));
    auto t = std::make_unique<ManualWakeTimer>();
    wake = t.get();
    auto j = std::make_unique<ManualClockJumps>();
    jumps = j.get();
    dispatcher = std::make_unique<AlarmDispatcher>(
        state, clock, view, std::make_unique<FakeMediaPlayer>(), std::move(t), std::move(j));
  }
  void TearDown() override {
    keeper.reset();
    dispatcher.reset();
    hook.reset();
  }
  // Starts the dispatcher, then the keeper (as the program does).
  void Start() {
    dispatcher->Start();
    auto w = std::make_unique<RecordingWakeup>();
    wakeup = w.get();
    auto s = std::make_unique<ManualSleeps>();
    sleeps = s.get();
    keeper =
        std::make_unique<SleepKeeper>(*dispatcher, state, clock, std::move(w), std::move(s),
                                      [this](const QString& text) { messages.ShowMessage(text); });
  }
  long long Utc(const char* local) { return LocalToUtcMs(UtcOf(local), clock); }
  void Arm(int i, int h, int m, bool one = false) {
    state.alarms[i].onset = true;
    state.alarms[i].time = EncodeTime(h, m, 0);
    state.alarms[i].one = one;
    state.alarms[i].sound = false;
    state.alarms[i].showclock = false;
    state.alarms[i].limit = true;
    state.alarms[i].times = 3;
  }
  // Lets time pass to utc_end, waking the dispatcher when it asked.
  void RunUntil(long long utc_end) {
    for (int guard = 0; guard < 100000 && clock.UtcMs() < utc_end; ++guard) {
      const long long step = std::min<long long>(wake->Interval(), utc_end - clock.UtcMs());
      clock.AdvanceMs(static_cast<double>(step));
      if (step != wake->Interval()) break;
      wake->Fire();
    }
  }

  SharedState state;
  SettableClock clock;
  QuietView view;
  RecordingMessageService messages;
  std::unique_ptr<ErrorHook> hook;
  ManualWakeTimer* wake = nullptr;
  ManualClockJumps* jumps = nullptr;
  std::unique_ptr<AlarmDispatcher> dispatcher;
  RecordingWakeup* wakeup = nullptr;
  ManualSleeps* sleeps = nullptr;
  std::unique_ptr<SleepKeeper> keeper;
};

// Nothing armed: no wake-up asked for and the sleeps not watched, however
// long the program runs.
TEST_F(SleepKeeperTest, NothingArmedAsksForNothing) {
  Start();
  RunUntil(Utc("2026-12-18T09:00:00"));
  dispatcher->Reschedule();
  EXPECT_TRUE(wakeup->asked.empty());
  EXPECT_EQ(sleeps->watches, 0);
}

// One wake-up, 30 s before the next slot due, moved with every change and
// only then: arming, a second slot, a new time, a clock set by hand, the
// ring and its stop, the disarming, the shut-down.
TEST_F(SleepKeeperTest, OneWakeUpForTheNextSlotFollowsEveryChange) {
  Arm(1, 7, 0);
  Start();
  EXPECT_GE(sleeps->watches, 1) << "an armed daily slot: the sleeps are watched";
  const long long early = SleepKeeper::kWakeEarlyMs;
  ASSERT_EQ(wakeup->asked, std::vector<long long>{Utc("2026-12-18T07:00:00") - early});
  // The once-a-minute looks leave it alone.
  RunUntil(Utc("2026-12-18T06:10:00"));
  EXPECT_EQ(wakeup->asked.size(), 1u);

  Arm(2, 6, 30);
  dispatcher->Reschedule();
  EXPECT_EQ(wakeup->Armed(), Utc("2026-12-18T06:30:00") - early) << "the nearer slot";
  state.alarms[2].time = EncodeTime(8, 0, 0);
  dispatcher->Reschedule();
  EXPECT_EQ(wakeup->Armed(), Utc("2026-12-18T07:00:00") - early) << "its new time is later";

  clock.SetWallClock(LocalDateTime(2026, 12, 18, 7, 30, 0));  // set forward by hand
  jumps->Jump();
  EXPECT_EQ(wakeup->Armed(), Utc("2026-12-18T08:00:00") - early);

  // Slot 2 rings at 8:00 and stops by itself: the next is 7:00 tomorrow.
  RunUntil(Utc("2026-12-18T08:00:00"));
  EXPECT_TRUE(dispatcher->Ringing());
  EXPECT_EQ(wakeup->Armed(), Utc("2026-12-19T07:00:00") - early);
  RunUntil(Utc("2026-12-18T08:00:10"));
  EXPECT_FALSE(dispatcher->Ringing());
  EXPECT_EQ(wakeup->Armed(), Utc("2026-12-19T07:00:00") - early);

  state.alarms[1].onset = false;
  dispatcher->Reschedule();
  EXPECT_EQ(wakeup->Armed(), Utc("2026-12-19T08:00:00") - early);
  state.alarms[2].onset = false;
  dispatcher->Reschedule();
  EXPECT_EQ(wakeup->Armed(), -1) << "nothing armed: removed";
  const size_t asked = wakeup->asked.size();
  dispatcher->Reschedule();
  EXPECT_EQ(wakeup->asked.size(), asked) << "removed once";

  Arm(1, 7, 0);
  dispatcher->Reschedule();
  dispatcher->Shutdown();
  EXPECT_EQ(wakeup->Armed(), -1) << "the program ends: removed";
}

// The countdown is due too; a slot nearer than the 30 s gets its wake-up at
// its own instant (never one already passed); the keeper's end removes it.
TEST_F(SleepKeeperTest, TheCountdownAndAWakeUpTooNearToComeEarly) {
  Start();
  state.alarms[0].onset = true;
  state.alarms[0].time = AddSeconds(TimeOfDay(clock.Now()), 10 * 60);
  dispatcher->Reschedule();
  EXPECT_EQ(wakeup->Armed(), Utc("2026-12-18T06:10:00") - SleepKeeper::kWakeEarlyMs);

  clock.SetUtcMs(Utc("2026-12-18T06:09:50"));
  dispatcher->Reschedule();
  EXPECT_EQ(wakeup->Armed(), Utc("2026-12-18T06:10:00")) << "10 s ahead: at the end itself";
  EXPECT_GT(wakeup->Armed(), clock.UtcMs());

  std::vector<long long> record;
  wakeup->outliving = &record;
  keeper.reset();
  EXPECT_EQ(record, std::vector<long long>{-1}) << "the keeper's end removes the wake-up";
}

// At the resume: one box naming the daily table slept through; none rings,
// the ring-once slot stays armed; a countdown whose end passed rings.
TEST_F(SleepKeeperTest, AResumeTellsTheSlotsSleptThroughAndRingsTheCountdown) {
  Arm(1, 7, 0);
  Arm(2, 7, 30, /*one=*/true);
  Arm(3, 12, 0);
  Start();
  state.alarms[0].onset = true;
  state.alarms[0].time = AddSeconds(TimeOfDay(clock.Now()), 90 * 60);  // ends 7:30
  state.alarms[0].limit = true;
  state.alarms[0].times = 3;
  dispatcher->Reschedule();
  RunUntil(Utc("2026-12-18T06:30:00"));
  const long long sleep = clock.UtcMs();
  clock.Suspend(95 * 60000LL);  // wakes at 8:05
  sleeps->Resume(sleep, clock.UtcMs());
  EXPECT_TRUE(messages.messages.isEmpty()) << "not inside the look that found the sleep";
  QCoreApplication::processEvents();
  ASSERT_EQ(messages.messages.size(), 1);
  EXPECT_EQ(messages.messages[0], Line("7:00") + "\n" + Line("7:30"));
  RunUntil(clock.UtcMs() + AlarmDispatcher::kBlinkMs);
  EXPECT_TRUE(dispatcher->Ringing());
  EXPECT_EQ(dispatcher->RingingIndex(), 0u) << "the countdown rings at the resume";
  EXPECT_TRUE(state.alarms[1].onset);
  EXPECT_TRUE(state.alarms[2].onset) << "the ring-once slot stays armed";
  EXPECT_EQ(wakeup->Armed(), Utc("2026-12-18T12:00:00") - SleepKeeper::kWakeEarlyMs);

  // The countdown stops by itself; no daily slot rings late.
  RunUntil(Utc("2026-12-18T11:00:00"));
  EXPECT_FALSE(dispatcher->Ringing());
  EXPECT_FALSE(state.alarms[0].onset);
  EXPECT_TRUE(state.alarms[2].onset);
  EXPECT_EQ(messages.messages.size(), 1);

  // A resume that passed nothing says nothing.
  const long long again = clock.UtcMs();
  clock.Suspend(60000);
  sleeps->Resume(again, clock.UtcMs());
  QCoreApplication::processEvents();
  EXPECT_EQ(messages.messages.size(), 1);
}

}  // namespace
