// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>
#include <algorithm>
#include <memory>
#include <vector>

#include "TestSupport.h"
#include "alarms/AlarmDispatcher.h"
#include "platform/Application.h"
#include "platform/MediaPlayer.h"
#include "support/FakeMediaPlayer.h"
#include "support/ManualClockJumps.h"
#include "support/ManualWakeTimer.h"
#include "support/RecordingMessageService.h"
#include "support/SettableClock.h"

namespace {

// Records what the dispatcher shows, as the button does: from its signals.
class RecordingView : public AlarmView {
 public:
  bool ClockWindowHidden() const override { return !clock_shown; }
  void Listen(AlarmDispatcher& d) {
    QObject::connect(&d, &AlarmDispatcher::ringBegan, [this](int slot) {
      if (slot == 0) ++dialog_closes;
    });
    QObject::connect(&d, &AlarmDispatcher::clockWantedForRing, [this] { clock_shown = true; });
    QObject::connect(&d, &AlarmDispatcher::ringStopped, [this](bool hide_clock) {
      if (hide_clock) clock_shown = false;
    });
    QObject::connect(&d, &AlarmDispatcher::blinkChanged,
                     [this](bool alarm_picture) { this->alarm_picture = alarm_picture; });
    QObject::connect(&d, &AlarmDispatcher::slotDisarmed, [this] { ++disarmed; });
  }

  bool clock_shown = false;
  bool alarm_picture = false;
  int dialog_closes = 0;
  int disarmed = 0;
};

std::string UtcText(long long ms) {
  return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc())
      .toString(Qt::ISODateWithMs)
      .toStdString();
}

// The dispatcher alone: shared state, a settable clock in a named zone, a
// fake player, a recording view and a wake-up timer that the test runs out.
class AlarmDispatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hook = std::make_unique<ErrorHook>(messages);
    auto p = std::make_unique<FakeMediaPlayer>();
    player = p.get();
    auto t = std::make_unique<ManualWakeTimer>();
    wake = t.get();
    auto j = std::make_unique<ManualClockJumps>();
    jumps = j.get();
    dispatcher = std::make_unique<AlarmDispatcher>(state, clock, view, std::move(p), std::move(t),
                                                   std::move(j));
    view.Listen(*dispatcher);
    sound.Write(QStringLiteral("ring.wav"), QByteArray("RIFF"));
  }
  void TearDown() override {
    dispatcher.reset();
    hook.reset();
  }

  void Zone(const char* name) { clock.SetZone(QTimeZone(QByteArray(name))); }
  Talarm& Slot(int i) { return state.alarms[i]; }
  // A daily slot at h:m that stops by itself after 3 s and stays armed.
  void Arm(int i, int h, int m, int s = 0) {
    Slot(i).onset = true;
    Slot(i).time = EncodeTime(h, m, s);
    Slot(i).sound = false;
    Slot(i).showclock = false;
    Slot(i).limit = true;
    Slot(i).times = 3;
    Slot(i).one = false;
  }
  // A countdown of the given minutes from now, as the countdown dialog
  // starts it.
  void StartCountdown(int minutes) {
    Slot(0).onset = true;
    Slot(0).time = AddSeconds(TimeOfDay(clock.Now()), minutes * 60);
    Slot(0).sound = false;
    Slot(0).showclock = false;
    Slot(0).limit = true;
    Slot(0).times = 3;
    dispatcher->Reschedule();
  }

  struct Ring {
    int slot;
    long long utc;
  };
  // Lets time pass up to utc_end, waking the dispatcher exactly when it
  // asked to be woken.
  std::vector<Ring> RunUntil(long long utc_end) {
    std::vector<Ring> rings;
    for (int guard = 0; guard < 100000 && clock.UtcMs() < utc_end; ++guard) {
      const long long step = wake->IsActive()
                                 ? std::min<long long>(wake->Interval(), utc_end - clock.UtcMs())
                                 : utc_end - clock.UtcMs();
      clock.AdvanceMs(static_cast<double>(step));
      if (!wake->IsActive() || step != wake->Interval()) break;
      const bool was = dispatcher->Ringing();
      wake->Fire();
      if (dispatcher->Ringing() && !was)
        rings.push_back({static_cast<int>(dispatcher->RingingIndex()), clock.UtcMs()});
    }
    return rings;
  }

  SharedState state;
  SettableClock clock;
  RecordingView view;
  RecordingMessageService messages;
  std::unique_ptr<ErrorHook> hook;
  FakeMediaPlayer* player = nullptr;
  ManualWakeTimer* wake = nullptr;
  ManualClockJumps* jumps = nullptr;
  std::unique_ptr<AlarmDispatcher> dispatcher;
  ScratchDir sound;
};

// Daily slots through nights whose clock jumps, driven only by the
// dispatcher's own wake-ups: each rings once, at the instant given (UTC).
TEST_F(AlarmDispatcherTest, EverySlotRingsOnceThroughNightsWhoseClockJumps) {
  struct Expected {
    int slot;
    const char* utc;
  };
  struct Case {
    const char* what;
    const char* zone;
    const char* start_utc;
    const char* end_utc;
    std::vector<std::pair<int, QTime>> armed;
    std::vector<Expected> rings;
  };
  const Case cases[] = {
      {"New York, spring forward 02:00 -> 03:00: before, inside, at and after the gap",
       "America/New_York",
       "2026-03-08T06:00:00",
       "2026-03-08T09:00:00",
       {{1, QTime(1, 30)}, {2, QTime(2, 30)}, {3, QTime(3, 0)}, {4, QTime(3, 30)}},
       // 01:30 EST; 02:30 does not exist and rings at the jump (03:00 EDT),
       // where slot 2 wins over slot 3, which has missed its turn that day.
       {{1, "2026-03-08T06:30:00"}, {2, "2026-03-08T07:00:00"}, {4, "2026-03-08T07:30:00"}}},
      {"New York, started at 01:59:50 with a slot at 03:00",
       "America/New_York",
       "2026-03-08T06:59:50",
       "2026-03-08T07:10:00",
       {{1, QTime(3, 0)}},
       {{1, "2026-03-08T07:00:00"}}},
      {"New York, fall back 02:00 -> 01:00: the repeated hour rings once",
       "America/New_York",
       "2026-11-01T04:00:00",
       "2026-11-01T08:00:00",
       {{1, QTime(1, 30)}, {5, QTime(2, 30)}},
       {{1, "2026-11-01T05:30:00"}, {5, "2026-11-01T07:30:00"}}},
      {"Lord Howe, forward by 30 minutes 02:00 -> 02:30",
       "Australia/Lord_Howe",
       "2026-10-03T14:00:00",
       "2026-10-03T17:00:00",
       {{1, QTime(2, 15)}, {2, QTime(2, 45)}},
       // 02:00 +10:30 is 15:30 UTC; 02:45 +11 is 15:45 UTC.
       {{1, "2026-10-03T15:30:00"}, {2, "2026-10-03T15:45:00"}}},
      {"Lord Howe, back by 30 minutes 02:00 -> 01:30",
       "Australia/Lord_Howe",
       "2026-04-04T13:00:00",
       "2026-04-04T17:00:00",
       {{1, QTime(1, 45)}},
       // Its first pass, 01:45 +11.
       {{1, "2026-04-04T14:45:00"}}},
      {"Santiago, forward at midnight 00:00 -> 01:00",
       "America/Santiago",
       "2026-09-06T03:00:00",
       "2026-09-06T06:00:00",
       {{1, QTime(23, 59)}, {2, QTime(0, 30)}},
       // 23:59 -04 on the 5th; 00:30 on the 6th does not exist: at the jump.
       {{1, "2026-09-06T03:59:00"}, {2, "2026-09-06T04:00:00"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    state = SharedState{};
    Zone(c.zone);
    clock.SetUtcMs(UtcOf(c.start_utc));
    for (const auto& [slot, time] : c.armed) Arm(slot, time.hour(), time.minute());
    dispatcher->Start();
    const std::vector<Ring> rings = RunUntil(UtcOf(c.end_utc));
    std::vector<std::pair<int, std::string>> seen, expected;
    for (const Ring& r : rings) seen.emplace_back(r.slot, UtcText(r.utc));
    for (const Expected& e : c.rings) expected.emplace_back(e.slot, UtcText(UtcOf(e.utc)));
    EXPECT_EQ(seen, expected);
    EXPECT_FALSE(dispatcher->Ringing());
    dispatcher->Shutdown();
  }
}

// Where the zone's rules are unknown (a TZ that names no zone) the wall
// clock is UTC and nothing is lost.
TEST_F(AlarmDispatcherTest, AZoneThatDoesNotExistCountsAsUtc) {
  clock.SetZone(QTimeZone(QByteArray("Nowhere/Atlantis")));
  clock.SetUtcMs(UtcOf("2026-03-08T06:59:00"));
  Arm(1, 7, 0);
  dispatcher->Start();
  const auto rings = RunUntil(UtcOf("2026-03-08T07:05:00"));
  ASSERT_EQ(rings.size(), 1u);
  EXPECT_EQ(UtcText(rings[0].utc), UtcText(UtcOf("2026-03-08T07:00:00")));
}

// A countdown is a duration: it ends 30 minutes after its start whatever the
// wall clock does meanwhile, and what the faces show (its time against the
// local time of day) is the time really left.
TEST_F(AlarmDispatcherTest, ThirtyMinuteCountdownEndsAfterThirtyMinutes) {
  struct Case {
    const char* what;
    const char* zone;
    const char* start_utc;
    double wall_set_by_hand_hours;  // after 10 minutes; 0: not set
  };
  const Case cases[] = {
      {"across spring forward", "America/New_York", "2026-03-08T06:50:07", 0},
      {"across fall back", "America/New_York", "2026-11-01T05:50:07", 0},
      {"across midnight", "America/New_York", "2026-03-10T03:45:07", 0},
      {"30-minute jump (Lord Howe)", "Australia/Lord_Howe", "2026-10-03T15:20:07", 0},
      {"clock set forward by hand", "Europe/Berlin", "2026-06-01T10:00:00", 2},
      {"clock set back by hand", "Europe/Berlin", "2026-06-01T10:00:00", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    state = SharedState{};
    Zone(c.zone);
    clock.SetUtcMs(UtcOf(c.start_utc));
    dispatcher->Start();
    const long long start_mono = clock.MonotonicMs();
    StartCountdown(30);
    long long wake_due = clock.MonotonicMs() + wake->Interval();
    bool set_by_hand = c.wall_set_by_hand_hours == 0;
    // Time passes in steps of at most 5 s, the dispatcher woken when it
    // asked to be; between its wake-ups the faces read the time left as
    // the time from now to slot 0's time, modulo one day.
    long long shown_error = 0;
    for (int i = 0; i < 2000 && !dispatcher->Ringing(); ++i) {
      clock.AdvanceMs(
          static_cast<double>(std::min<long long>(5000, wake_due - clock.MonotonicMs())));
      if (clock.MonotonicMs() == wake_due) {
        wake->Fire();
        wake_due = clock.MonotonicMs() + wake->Interval();
      }
      const long long elapsed = clock.MonotonicMs() - start_mono;
      if (!set_by_hand && elapsed >= 10 * 60000) {
        set_by_hand = true;
        clock.SetWallClock(AddSeconds(clock.Now(), c.wall_set_by_hand_hours * 3600));
        jumps->Jump();  // the watch reports the clock set by hand
        wake_due = clock.MonotonicMs() + wake->Interval();
      }
      if (dispatcher->Ringing()) break;
      const long long shown =
          (std::llround((Slot(0).time - TimeOfDay(clock.Now())) * kMsPerDay) % 86400000LL +
           86400000LL) %
          86400000LL;
      shown_error = std::max(shown_error, std::llabs(shown - (30 * 60000 - elapsed)));
    }
    ASSERT_TRUE(dispatcher->Ringing());
    EXPECT_EQ(dispatcher->RingingIndex(), 0u);
    EXPECT_EQ(clock.MonotonicMs() - start_mono, 30 * 60000) << "rang after exactly 30 minutes";
    EXPECT_LE(shown_error, 1) << "the time left shown, in ms";
    EXPECT_EQ(view.dialog_closes, 1) << "its firing closes the countdown dialog";
    dispatcher->StopAlarm();
    EXPECT_EQ(view.disarmed, 1);
    EXPECT_FALSE(Slot(0).onset);
    view = RecordingView{};
    dispatcher->Shutdown();
  }
}

TEST_F(AlarmDispatcherTest, AStopAlwaysStopsTheSound) {
  struct Case {
    const char* what;
    bool end_of_play_queued;  // a play ended; its notification is not delivered yet
    bool sound_unticked;      // the user unticked the slot's sound while it rang
  };
  const Case cases[] = {
      {"while it plays", false, false},
      {"end notification queued, then the stop", true, false},
      {"sound unticked while it rings", false, true},
      {"both", true, true},
  };
  clock.Set(2026, 12, 15, 7, 29, 0);
  dispatcher->Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    *player = FakeMediaPlayer{};
    player->on_notify = [this] { dispatcher->mp1Notify(); };
    Arm(1, 7, 30);
    Slot(1).sound = true;
    Slot(1).limit = false;
    Slot(1).wavepath = sound.File(QStringLiteral("ring.wav"));
    clock.Set(2026, 12, 15, 7, 30, 0);
    wake->Fire();
    ASSERT_TRUE(dispatcher->Ringing());
    ASSERT_TRUE(player->playing);
    if (c.end_of_play_queued) player->FinishPlay();
    if (c.sound_unticked) Slot(1).sound = false;
    clock.Set(2026, 12, 15, 7, 30, 5);
    dispatcher->StopAlarm();
    player->DeliverNotifications();
    EXPECT_FALSE(player->playing);
    EXPECT_EQ(player->plays, 1) << "nothing started it again";
    EXPECT_EQ(player->stops, 1);
    EXPECT_EQ(player->closes, 1);
    EXPECT_FALSE(dispatcher->SoundRepeat());
  }
}

TEST_F(AlarmDispatcherTest, AFailedDeviceSilencesOneRingAndIsTriedAgainAtTheNext) {
  Arm(1, 7, 30);
  Slot(1).sound = true;
  Slot(1).showclock = true;
  Slot(1).limit = false;
  Slot(1).wavepath = sound.File(QStringLiteral("ring.wav"));
  clock.Set(2026, 12, 15, 7, 29, 0);
  dispatcher->Start();

  // The device cannot be opened: reported once, silent, but it blinks and
  // opens the clock.
  player->fail_open = true;
  clock.Set(2026, 12, 15, 7, 30, 0);
  wake->Fire();
  ASSERT_TRUE(dispatcher->Ringing());
  EXPECT_TRUE(view.clock_shown);
  EXPECT_TRUE(state.showing.alarm_shown);
  for (int i = 1; i <= 4; ++i) {
    clock.Set(2026, 12, 15, 7, 30, 0, 500 * i);
    wake->Fire();
    player->DeliverNotifications();
  }
  EXPECT_FALSE(view.alarm_picture) << "four swaps";
  EXPECT_EQ(player->plays, 0);
  clock.Set(2026, 12, 15, 7, 30, 2, 250);
  wake->Fire();
  EXPECT_TRUE(view.alarm_picture);
  clock.Set(2026, 12, 15, 7, 30, 3);
  dispatcher->StopAlarm();
  view.clock_shown = false;

  // The next day the device opens: it sounds, with no new message.
  player->fail_open = false;
  clock.Set(2026, 12, 16, 7, 30, 0);
  wake->Fire();
  ASSERT_TRUE(dispatcher->Ringing());
  EXPECT_EQ(player->opens, 2);
  EXPECT_TRUE(player->playing);
  EXPECT_EQ(messages.errors, QStringList{QStringLiteral("再生エラー")});
}

// A play that fails (a lost device, a file cut short) is no end: it is said
// once for the ringing and tried again no sooner than a second later, while
// the ring blinks on and stops by itself; a play that ends restarts at once.
TEST_F(AlarmDispatcherTest, AFailedPlayIsSaidOnceAndTriedAgainAtMostOnceASecond) {
  Arm(1, 7, 30);
  Slot(1).sound = true;
  Slot(1).times = 6;
  Slot(1).wavepath = sound.File(QStringLiteral("ring.wav"));
  clock.Set(2026, 12, 15, 7, 29, 0);
  dispatcher->Start();
  clock.Set(2026, 12, 15, 7, 30, 0);
  wake->Fire();
  ASSERT_TRUE(dispatcher->Ringing());
  ASSERT_EQ(player->plays, 1);

  player->FinishPlay();
  player->DeliverNotifications();
  EXPECT_EQ(player->plays, 2) << "an end restarts the sound at once";

  // Each row: how far into the ring the tick comes, what the player does
  // meanwhile, and the plays counted after the tick.
  struct Step {
    int ms;
    const char* player_does;  // "fail": the running play fails; "refuse": Play() throws
    int plays;
  };
  const Step steps[] = {
      {100, "fail", 2},     // failed at 0.1 s: said, not played again yet
      {500, "", 2},         // 0.4 s after the failure
      {1000, "", 2},        // 0.9 s
      {1500, "", 3},        // 1.4 s: tried again, and it plays
      {2000, "fail", 3},    // fails again: not said again
      {2500, "refuse", 3},  // 0.5 s after it: the next play will throw
      {3000, "", 4},        // 1.0 s: tried, refused at once
      {3500, "", 4},        // 0.5 s after the refusal
      {4000, "", 5},        // tried again
  };
  bool blink = view.alarm_picture;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.ms);
    const std::string does = step.player_does;
    clock.Set(2026, 12, 15, 7, 30, step.ms / 1000, step.ms % 1000);
    if (does == "fail") {
      player->FailPlay("the audio device was lost");
      player->DeliverNotifications();
    } else {
      if (does == "refuse") player->fail_play = true;
      wake->Fire();
    }
    EXPECT_EQ(player->plays, step.plays);
    if (does != "fail") {
      EXPECT_NE(view.alarm_picture, blink) << "the ring blinks on";
      blink = view.alarm_picture;
    }
  }
  EXPECT_EQ(messages.errors, QStringList{QStringLiteral("再生エラー")});
  EXPECT_TRUE(dispatcher->Ringing());
  // The automatic stop still comes, and nothing is played after it.
  clock.Set(2026, 12, 15, 7, 30, 6);
  wake->Fire();
  EXPECT_FALSE(dispatcher->Ringing());
  const int plays = player->plays;
  player->DeliverNotifications();
  clock.Set(2026, 12, 15, 7, 30, 8);
  wake->Fire();
  EXPECT_EQ(player->plays, plays);

  // The next ringing says a failure again.
  player->fail_play = false;
  clock.Set(2026, 12, 16, 7, 30, 0);
  wake->Fire();
  ASSERT_TRUE(dispatcher->Ringing());
  player->FailPlay("the sound file was cut short");
  player->DeliverNotifications();
  EXPECT_EQ(messages.errors.size(), 2);
}

// A slot set anew while it rings keeps its new arming: the countdown started
// again from its dialog (stopped, then started), a ring-once alarm given a
// new time in the alarm dialog. The ring in progress is stopped by a press
// after its own first two seconds, or by itself after its own limit,
// whatever the slot holds by then; a slot not set anew is disarmed.
TEST_F(AlarmDispatcherTest, ASlotSetAnewWhileItRingsStaysArmedForItsNewTime) {
  struct Case {
    const char* what;
    int slot;
    bool set_anew;
    bool limit;  // stops by itself after 5 s; else by a press
  };
  const Case cases[] = {
      {"countdown started again, pressed", 0, true, false},
      {"countdown started again, stops by itself", 0, true, true},
      {"countdown left alone, pressed", 0, false, false},
      {"ring-once alarm re-set, pressed", 1, true, false},
      {"ring-once alarm re-set, stops by itself", 1, true, true},
      {"ring-once alarm left alone, stops by itself", 1, false, true},
  };
  const long long start = UtcOf("2026-06-01T05:00:00");  // 07:00 in Berlin
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    state = SharedState{};
    view = RecordingView{};
    Zone("Europe/Berlin");
    clock.SetUtcMs(start);
    if (c.slot == 0)
      StartCountdown(1);
    else
      Arm(1, 7, 1);
    const long long due = start + 60000;
    Slot(c.slot).one = true;
    Slot(c.slot).limit = c.limit;
    Slot(c.slot).times = 5;
    dispatcher->Start();
    auto rings = RunUntil(due + 1000);
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_EQ(UtcText(rings[0].utc), UtcText(due));

    // One second into the ring the slot is set anew, five minutes on.
    long long next_due = 0;
    if (c.set_anew && c.slot == 0) {
      Slot(0).onset = false;
      dispatcher->Reschedule();
      StartCountdown(5);
      // The new countdown stops by itself at once, the old ring did not.
      Slot(0).limit = !c.limit;
      Slot(0).times = 0;
      next_due = due + 1000 + 5 * 60000;
    } else if (c.set_anew) {
      Slot(1).time = EncodeTime(7, 6, 0);
      dispatcher->Reschedule();
      next_due = due + 5 * 60000;
    }
    if (c.limit) {
      RunUntil(due + 4500);
      EXPECT_TRUE(dispatcher->Ringing()) << "its own limit is not reached";
      RunUntil(due + 5000);
      EXPECT_FALSE(dispatcher->Ringing()) << "stopped by itself 5 s after its own due instant";
    } else {
      clock.SetUtcMs(due + 1900);
      EXPECT_FALSE(dispatcher->StopGuardPasses());
      clock.SetUtcMs(due + 2100);
      EXPECT_TRUE(dispatcher->StopGuardPasses()) << "2.1 s after its own due instant";
      dispatcher->StopAlarm();
      EXPECT_FALSE(dispatcher->Ringing());
    }
    EXPECT_EQ(Slot(c.slot).onset, c.set_anew);
    EXPECT_EQ(view.disarmed, c.set_anew ? 0 : 1);
    rings = RunUntil(due + 10 * 60000);
    if (c.set_anew) {
      ASSERT_EQ(rings.size(), 1u) << "rings at its new time";
      EXPECT_EQ(rings[0].slot, c.slot);
      EXPECT_EQ(UtcText(rings[0].utc), UtcText(next_due));
    } else {
      EXPECT_TRUE(rings.empty());
    }
    if (dispatcher->Ringing()) dispatcher->StopAlarm();
    dispatcher->Shutdown();
  }
}

// A countdown counts the time the machine sleeps. One whose end passed
// during a suspend rings at the resume, which the wall-clock watch reports;
// without that report, at the first wake-up of the dispatcher's timer, which
// stood still while the machine slept. A daily alarm whose time passed
// during the suspend has missed that day.
TEST_F(AlarmDispatcherTest, ACountdownWhoseEndPassedDuringASuspendRingsAtTheResume) {
  struct Case {
    const char* what;
    bool countdown;  // a 30-minute countdown; else a daily alarm at 10:30
    int sleep_minutes;
    bool watch_reports;
    const char* ring_utc;  // nullptr: no ring before 12:00
  };
  // Both start at 10:00 in Berlin, 08:00 UTC; the machine sleeps at 10:10.
  const Case cases[] = {
      {"countdown, end during an hour asleep", true, 60, true, "2026-06-01T09:10:00"},
      {"countdown, end during an hour asleep, no report", true, 60, false, "2026-06-01T09:11:00"},
      {"countdown, five minutes asleep", true, 5, true, "2026-06-01T08:30:00"},
      {"daily alarm, time during an hour asleep", false, 60, true, nullptr},
      {"daily alarm, five minutes asleep", false, 5, true, "2026-06-01T08:30:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    state = SharedState{};
    Zone("Europe/Berlin");
    clock.SetUtcMs(UtcOf("2026-06-01T08:00:00"));
    dispatcher->Start();
    if (c.countdown)
      StartCountdown(30);
    else
      Arm(1, 10, 30);
    EXPECT_TRUE(RunUntil(UtcOf("2026-06-01T08:10:00")).empty());
    const long long mono = clock.MonotonicMs();
    clock.Suspend(c.sleep_minutes * 60000LL);
    EXPECT_EQ(clock.MonotonicMs(), mono);
    if (c.watch_reports) jumps->Jump();
    const auto rings = RunUntil(UtcOf("2026-06-01T10:00:00"));
    dispatcher->Shutdown();
    if (!c.ring_utc) {
      EXPECT_TRUE(rings.empty());
      continue;
    }
    ASSERT_FALSE(rings.empty());
    EXPECT_EQ(rings[0].slot, c.countdown ? 0 : 1);
    // The ring comes at the next half-second tick at the latest.
    const long long expected = UtcOf(c.ring_utc);
    EXPECT_GE(rings[0].utc, expected) << UtcText(rings[0].utc);
    EXPECT_LE(rings[0].utc, expected + AlarmDispatcher::kBlinkMs) << UtcText(rings[0].utc);
  }
}

// The stop guard and the automatic stop of a countdown that rang at the
// resume count from the resume, when its window began.
TEST_F(AlarmDispatcherTest, ACountdownRungAtTheResumeIsGuardedFromTheResume) {
  Zone("Europe/Berlin");
  clock.SetUtcMs(UtcOf("2026-06-01T08:00:00"));
  dispatcher->Start();
  StartCountdown(30);
  Slot(0).limit = true;
  Slot(0).times = 4;
  RunUntil(UtcOf("2026-06-01T08:10:00"));
  clock.Suspend(60 * 60000LL);
  jumps->Jump();
  const long long resume = clock.UtcMs();
  EXPECT_LE(wake->Interval(), AlarmDispatcher::kBlinkMs) << "looks again at once";
  RunUntil(resume + AlarmDispatcher::kBlinkMs);
  ASSERT_TRUE(dispatcher->Ringing());
  clock.SetUtcMs(resume + 1900);
  EXPECT_FALSE(dispatcher->StopGuardPasses());
  clock.SetUtcMs(resume + 2100);
  EXPECT_TRUE(dispatcher->StopGuardPasses());
  RunUntil(resume + 3900);
  EXPECT_TRUE(dispatcher->Ringing());
  RunUntil(resume + 4600);
  EXPECT_FALSE(dispatcher->Ringing()) << "stopped by itself 4 s after the resume";
  EXPECT_FALSE(Slot(0).onset);
}

// A jump of the wall clock reported by the watch makes the dispatcher look
// again from the new time: an alarm the clock was set into rings.
TEST_F(AlarmDispatcherTest, AReportedJumpOfTheWallClockIsLookedAtAtOnce) {
  Zone("Europe/Berlin");
  clock.SetUtcMs(UtcOf("2026-06-01T04:00:00"));  // 06:00
  Arm(1, 7, 30);
  dispatcher->Start();
  EXPECT_EQ(wake->Interval(), AlarmDispatcher::kSafetyMs);
  clock.SetWallClock(LocalDateTime(2026, 6, 1, 7, 30, 1));
  jumps->Jump();
  EXPECT_LE(wake->Interval(), AlarmDispatcher::kBlinkMs);
  wake->Fire();
  EXPECT_TRUE(dispatcher->Ringing());
}

// A program held up past a slot's window while awake (a loaded machine, the
// event loop busy for seconds) rings late; a wall clock set past the slot,
// a suspend, or a slot armed for a time already gone do not ring.
TEST_F(AlarmDispatcherTest, ASlotThatFellDueWhileTheProgramWasHeldUpRingsLate) {
  enum class Then { kHeld, kHeldThenInput, kWallSet, kSuspended, kArmedLate };
  struct Case {
    const char* what;
    bool countdown;  // a 1-minute countdown; else a daily alarm at 07:30
    Then then;
    bool rings;
  };
  const Case cases[] = {
      {"alarm, held up 5 s over its time", false, Then::kHeld, true},
      {"alarm, held up, a click looked first", false, Then::kHeldThenInput, true},
      {"countdown, held up 5 s over its end", true, Then::kHeld, true},
      {"countdown, held up, a click looked first", true, Then::kHeldThenInput, true},
      {"alarm, wall clock set 5 s past it", false, Then::kWallSet, false},
      {"alarm, suspended over it", false, Then::kSuspended, false},
      {"alarm armed for 3 s ago", false, Then::kArmedLate, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    state = SharedState{};
    Zone("Europe/Berlin");
    clock.Set(2026, 12, 15, 7, 29, 0);
    dispatcher->Start();
    if (c.countdown)
      StartCountdown(1);
    else if (c.then != Then::kArmedLate)
      Arm(1, 7, 30);
    dispatcher->Reschedule();
    // The dispatcher sleeps until the due instant...
    if (c.then != Then::kArmedLate) {
      ASSERT_EQ(wake->Interval(), 60000);
    }
    // ...and its wake-up comes 5 s late, or the clock has moved meanwhile.
    switch (c.then) {
      case Then::kHeld:
      case Then::kHeldThenInput:
        clock.AdvanceMs(65000);
        break;
      case Then::kWallSet:
        clock.SetWallClock(LocalDateTime(2026, 12, 15, 7, 30, 5));
        jumps->Jump();
        break;
      case Then::kSuspended:
        clock.AdvanceMs(30000);
        clock.Suspend(35000);
        jumps->Jump();
        break;
      case Then::kArmedLate:
        clock.AdvanceMs(65000);
        Arm(1, 7, 30, 2);
        dispatcher->Reschedule();
        break;
    }
    const long long fired = clock.UtcMs();
    if (c.then == Then::kHeldThenInput) {
      // A click handled before the overdue wake-up looks first.
      dispatcher->Reschedule();
      EXPECT_FALSE(dispatcher->Ringing());
      EXPECT_EQ(wake->Interval(), 0) << "the slot fires at the next tick";
    }
    if (c.then == Then::kHeld || c.then == Then::kHeldThenInput) wake->Fire();
    EXPECT_EQ(dispatcher->Ringing(), c.rings);
    if (!c.rings) {
      EXPECT_TRUE(RunUntil(fired + 3600000).empty()) << "not within the hour either";
      dispatcher->Shutdown();
      continue;
    }
    EXPECT_EQ(dispatcher->RingingIndex(), c.countdown ? 0u : 1u);
    // The ring counts from its late start: guarded for 2 s, stopped by
    // itself 3 s after it began.
    EXPECT_FALSE(dispatcher->StopGuardPasses());
    RunUntil(fired + 2600);
    EXPECT_TRUE(dispatcher->Ringing());
    EXPECT_TRUE(dispatcher->StopGuardPasses());
    RunUntil(fired + 3600);
    EXPECT_FALSE(dispatcher->Ringing());
    // It rang once: looked at again, it waits for tomorrow.
    wake->Fire();
    EXPECT_FALSE(dispatcher->Ringing());
    dispatcher->Shutdown();
  }
}

// An alarm read from the settings at start-up counts as armed since the
// program started: one that fell due during a slow start rings late, one
// whose time had passed before the start does not.
TEST_F(AlarmDispatcherTest, AnAlarmThatFellDueDuringASlowStartRingsLate) {
  struct Case {
    const char* what;
    int first_look_s;  // the first look, in seconds after the alarm's 07:30:00
    long long age_ms;  // how long the program has run then
    bool rings;
  };
  const Case cases[] = {
      {"started 3 s before it, first look 5 s after it", 5, 8000, true},
      {"started 3 s before it, first look 1 s after it (its window)", 1, 4000, true},
      {"started 1 s after it, first look 5 s after it", 5, 4000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    state = SharedState{};
    Zone("Europe/Berlin");
    Arm(1, 7, 30);
    clock.Set(2026, 12, 15, 7, 30, c.first_look_s);
    clock.process_age_ms = c.age_ms;
    dispatcher->Start();
    if (wake->Interval() <= AlarmDispatcher::kBlinkMs) wake->Fire();
    EXPECT_EQ(dispatcher->Ringing(), c.rings);
    RunUntil(clock.UtcMs() + 5000);
    EXPECT_FALSE(dispatcher->Ringing()) << "stopped by itself";
    dispatcher->Shutdown();
  }
  clock.process_age_ms = 0;
}

// Armed slots with a sound get the player ready for it ahead of their ring;
// silent and disarmed ones do not.
TEST_F(AlarmDispatcherTest, ArmedSoundsAreMadeReadyAhead) {
  const QString a = sound.File(QStringLiteral("a.mid"));
  const QString b = sound.File(QStringLiteral("b.wav"));
  const QString c = sound.File(QStringLiteral("c.wav"));
  clock.Set(2026, 12, 15, 6, 0, 0);
  Arm(1, 7, 30);
  Slot(1).sound = true;
  Slot(1).wavepath = a;
  Arm(2, 8, 0);
  Slot(2).wavepath = b;  // silent
  Slot(3).onset = false;
  Slot(3).sound = true;
  Slot(3).wavepath = c;
  dispatcher->Start();
  EXPECT_TRUE(player->prepared.contains(a));
  EXPECT_FALSE(player->prepared.contains(b));
  EXPECT_FALSE(player->prepared.contains(c));
  player->prepared.clear();
  Slot(3).onset = true;
  dispatcher->Reschedule();
  EXPECT_TRUE(player->prepared.contains(c)) << "armed later";
}

}  // namespace
