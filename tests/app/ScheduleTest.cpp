// SPDX-License-Identifier: GPL-3.0-or-later
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMouseEvent>
#include <QTimer>
#include <vector>

#include "AppFixture.h"
#include "platform/WakeTimer.h"

namespace {

// The dispatcher with its own timer running: when it wakes and what it does
// when it wakes.
class ScheduleTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    CopyDefaultFiles();
    Start();
    form1->AlarmsChanged();
  }
  Talarm& Slot(int i) { return form1->State().alarms[i]; }
  void Arm(int i, int h, int m, int s = 0) {
    Slot(i).onset = true;
    Slot(i).time = EncodeTime(h, m, s);
    Slot(i).sound = false;
    Slot(i).showclock = false;
  }
  int Interval() const { return D().Timer1().Interval(); }
};

TEST_F(ScheduleTest, WakesOnlyAsOftenAsTheArmedSlotsNeed) {
  EXPECT_TRUE(D().Timer1().IsActive());
  EXPECT_EQ(Interval(), AlarmDispatcher::kIdleMs) << "nothing armed: no wake-up";

  SetTime(7, 29, 30);
  Arm(1, 7, 30);
  Arm(4, 7, 29, 40);
  form1->AlarmsChanged();
  EXPECT_EQ(Interval(), 10000) << "the sooner slot";
  Slot(4).onset = false;
  form1->AlarmsChanged();
  EXPECT_EQ(Interval(), 30000);
  SetTime(6, 0, 0);
  form1->AlarmsChanged();
  EXPECT_EQ(Interval(), AlarmDispatcher::kSafetyMs) << "far off: the safety re-check";
  // An early wake-up (the wall clock was behind) only waits again.
  SetTime(7, 29, 59, 990);
  D().DispatcherTimeout();
  EXPECT_FALSE(D().Ringing());
  EXPECT_EQ(Interval(), 10);

  // Due: it fires, then ticks every 500 ms while it rings.
  SetTime(7, 30, 0);
  D().DispatcherTimeout();
  ASSERT_TRUE(D().Ringing());
  EXPECT_EQ(Interval(), AlarmDispatcher::kBlinkMs);
  SetTime(7, 30, 3);
  form1->TrayIcon1MouseDown(TMouseButton::mbLeft, ssLeft, 0, 0);
  EXPECT_FALSE(D().Ringing());
  EXPECT_FALSE(Slot(1).onset) << "rang once";
  EXPECT_EQ(Interval(), AlarmDispatcher::kIdleMs) << "after the ringing nothing is left";

  // A countdown slot whose end lies past midnight counts by time of day.
  SetTime(23, 59, 0);
  Slot(0).onset = true;
  Slot(0).time = std::floor(clock.Now()) + EncodeTime(23, 59, 0) + EncodeTime(0, 0, 30);
  form1->AlarmsChanged();
  EXPECT_EQ(Interval(), 30000);
}

TEST_F(ScheduleTest, WallClockJumpsAreHandledLikeTicking) {
  Arm(1, 7, 30);
  Slot(1).one = false;
  SetTime(7, 29, 30);
  form1->AlarmsChanged();
  EXPECT_EQ(Interval(), 30000);

  // Set back by an hour: the wait is reckoned again from the new time.
  SetTime(6, 29, 30);
  jumps->Jump();  // the wall-clock watch reports the jump
  EXPECT_EQ(D().MsUntilNextSlot(), 3630000);
  EXPECT_EQ(Interval(), AlarmDispatcher::kSafetyMs);
  D().DispatcherTimeout();
  EXPECT_FALSE(D().Ringing());

  // Set forward into the slot's window (or a resume there): it fires at
  // the next half-second tick at the latest, as with steady ticking.
  SetTime(7, 30, 1);
  jumps->Jump();
  EXPECT_LE(Interval(), AlarmDispatcher::kBlinkMs);
  D().DispatcherTimeout();
  EXPECT_TRUE(D().Ringing());
  SetTime(7, 30, 4);
  D().StopAlarm();

  // Set forward past the slot's window: it has missed today, as it would
  // have with ticking, and waits for tomorrow.
  SetTime(7, 29, 50);
  jumps->Jump();
  EXPECT_EQ(Interval(), 10000);
  clock.SetWallClock(std::floor(clock.Now()) + EncodeTime(7, 31, 0));
  jumps->Jump();
  D().DispatcherTimeout();
  EXPECT_FALSE(D().Ringing());
  EXPECT_EQ(D().MsUntilNextSlot(), 86400000 - 60000);
  EXPECT_TRUE(Slot(1).onset);
}

TEST_F(ScheduleTest, StoppedWithinItsWindowItRingsAgainAtTheNextTick) {
  Arm(3, 7, 30);
  Slot(3).limit = true;
  Slot(3).times = 1;
  Slot(3).one = false;
  SetTime(7, 30, 0, 100);
  D().DispatcherTimeout();
  ASSERT_TRUE(D().Ringing());
  SetTime(7, 30, 1, 100);
  D().DispatcherTimeout();
  EXPECT_FALSE(D().Ringing());
  // Not at once: half a second after this tick.
  EXPECT_GT(Interval(), 400);
  EXPECT_LE(Interval(), AlarmDispatcher::kBlinkMs);
}

TEST_F(ScheduleTest, UserInputMakesTheDispatcherLookAgain) {
  // A dialog armed a slot without telling the dispatcher.
  SetTime(7, 29, 0);
  Arm(2, 7, 30);
  EXPECT_EQ(Interval(), AlarmDispatcher::kIdleMs);
  QWidget dialog;
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&dialog, &release);
  QCoreApplication::processEvents();
  EXPECT_EQ(Interval(), 60000);
}

// Follows real time from a starting time of day, so the real timers see the
// time move.
class FollowingClock {
 public:
  FollowingClock(SettableClock& clock, TDateTime start) : clock_(clock), start_(start) {
    elapsed_.start();
    QObject::connect(&timer_, &QTimer::timeout, [this] { Update(); });
    timer_.start(5);
    Update();
  }
  void Update() { clock_.Set(start_ + elapsed_.elapsed() / kMsPerDay); }

 private:
  SettableClock& clock_;
  TDateTime start_;
  QElapsedTimer elapsed_;
  QTimer timer_;
};

TEST_F(ScheduleTest, ErrorBoxHeldOpenDoesNotStopTheClockwork) {
  // A slot whose sound cannot be played: "再生エラー" shows, and while the
  // box stays open the button blinks and the automatic stop comes.
  // The real timer this time: the program started again on it.
  form1.reset();
  real_wake_timer = true;
  Start();
  form1->AlarmsChanged();
  Arm(1, 7, 30);
  Slot(1).sound = true;
  Slot(1).limit = true;
  Slot(1).times = 3;
  Slot(1).one = true;
  player->fail_open = true;
  messages.hold_posted_boxes = true;

  struct Seen {
    bool ringing, alarm_picture;
    int boxes_open;
  };
  std::vector<Seen> seen;
  // Each tick of the real timer watched.
  const auto tick = D().Timer1().on_timeout;
  D().Timer1().on_timeout = [&, tick] {
    tick();
    seen.push_back({D().Ringing(), form1->AlarmPictureShows(), messages.posted_boxes_open});
  };
  // Closes the box after the automatic stop, as a user might.
  bool closed = false;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (D().Ringing() || Slot(1).onset) return;
    messages.ClosePostedBoxes();
    closed = true;
  });
  closer.start(50);

  SetTime(7, 29, 59, 700);
  FollowingClock following(clock, clock.Now());
  form1->AlarmsChanged();
  QElapsedTimer waited;
  waited.start();
  while (!(closed && messages.posted_boxes_open == 0) && !waited.hasExpired(10000)) {
    QEventLoop loop;
    QTimer::singleShot(10, &loop, &QEventLoop::quit);
    loop.exec();
  }
  ASSERT_TRUE(closed) << "the automatic stop never came";
  EXPECT_EQ(messages.errors, QStringList{QStringLiteral("再生エラー")});
  EXPECT_EQ(messages.posted_boxes_shown, 1);
  EXPECT_FALSE(D().Ringing());
  EXPECT_FALSE(Slot(1).onset);

  // The ticks seen while the box was open: blinking, then the stop.
  int blinks_under_box = 0;
  bool alternates = true;
  bool stopped_under_box = false;
  for (std::size_t i = 1; i < seen.size(); ++i) {
    if (seen[i].boxes_open == 0) continue;
    if (seen[i].ringing && seen[i - 1].ringing && seen[i].boxes_open) {
      ++blinks_under_box;
      if (seen[i].alarm_picture == seen[i - 1].alarm_picture) alternates = false;
    }
    if (!seen[i].ringing) stopped_under_box = true;
  }
  EXPECT_GE(blinks_under_box, 3);
  EXPECT_TRUE(alternates);
  EXPECT_TRUE(stopped_under_box);
}

}  // namespace
