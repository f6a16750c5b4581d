// SPDX-License-Identifier: GPL-3.0-or-later
#include <QImage>
#include <QSystemTrayIcon>

#include "AppFixture.h"

namespace {

// Drives the alarm dispatcher of a started button with a clock that the tests set by hand. A test
// arms slots in the form's live state, moves the clock and calls Tick(), then reads from D()
// whether a slot rings and which one. Stops come from a later tick, from a press on the tray icon
// or the centre, or from StopAlarm() directly. Slot 0 is the countdown and the other slots are
// daily alarms. Because a slot is written straight into the state, the next tick sees the change,
// but a picture already drawn does not.
class DispatchTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    CopyDefaultFiles();
    Start();
  }
  Talarm& Slot(int i) { return form1->State().alarms[i]; }
  // Sets only the switch and the time. Sound, limit, times, one and showclock keep the values they
  // had, so a test that depends on one of them must set it or rely on the loaded settings.
  void Arm(int i, int h, int m, int s = 0) {
    Slot(i).onset = true;
    Slot(i).time = EncodeTime(h, m, s);
  }
  // Fires at the given time; the firing tick leaves the centre picture in front.
  void FireAt(int h, int m, int s, int ms = 0) {
    SetTime(h, m, s, ms);
    Tick();
    // An ASSERT returns from this helper only, so the calling test still runs its remaining lines
    // when the slot did not fire.
    ASSERT_TRUE(D().Ringing());
  }
  bool ClockShown() const { return clock_window->isVisible(); }
};

TEST_F(DispatchTest, SlotFiresOnlyWithinTwoSecondsAfterItsTime) {
  struct Case {
    int h, m, s, ms;
    bool fires;
  };
  // Both ends of the window belong to it: 7:30:00.000 and 7:30:02.000 fire, while one millisecond
  // before the first or after the second does not.
  const Case cases[] = {
      {7, 29, 59, 999, false}, {7, 30, 0, 0, true},  {7, 30, 1, 500, true},
      {7, 30, 2, 0, true},     {7, 30, 2, 1, false}, {7, 30, 3, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.h << ":" << c.m << ":" << c.s << "." << c.ms);
    // A ring left over from the case before would keep Ringing() true whatever this case does. The
    // slot is then armed again, since a stop can switch it off.
    if (D().Ringing()) D().StopAlarm();
    Arm(1, 7, 30);
    SetTime(c.h, c.m, c.s, c.ms);
    Tick();
    EXPECT_EQ(D().Ringing(), c.fires);
  }
}

TEST_F(DispatchTest, LowestArmedSlotWinsAndOthersWaitForTomorrow) {
  Arm(2, 7, 30);
  Arm(5, 7, 30);
  Slot(2).sound = Slot(5).sound = false;
  FireAt(7, 30, 0, 200);
  EXPECT_EQ(D().RingingIndex(), 2u);
  // While slot 2 rings nobody looks at slot 5; after its window slot 5 has
  // missed its turn but stays armed.
  SetTime(7, 30, 1);
  Tick();
  // Three seconds past the time is outside the window, so the tick after the stop no longer finds
  // slot 5 due.
  SetTime(7, 30, 3);
  D().StopAlarm();
  Tick();
  EXPECT_FALSE(D().Ringing());
  EXPECT_TRUE(Slot(5).onset);
}

TEST_F(DispatchTest, AutomaticStopComesAtFirstTickAfterTimes) {
  Arm(1, 7, 30);
  Slot(1).limit = true;
  // The seconds count from the slot's time and not from the firing tick: fired at 7:30:01.7, the
  // ring ends at 7:30:05.2, only 3.5 s later.
  Slot(1).times = 5;
  Slot(1).one = true;
  FireAt(7, 30, 1, 700);
  for (int ms : {2200, 2700, 3200, 3700, 4200, 4700}) {
    SetTime(7, 30, ms / 1000, ms % 1000);
    Tick();
    EXPECT_TRUE(D().Ringing()) << ms;
  }
  SetTime(7, 30, 5, 200);
  Tick();
  EXPECT_FALSE(D().Ringing());
  EXPECT_FALSE(Slot(1).onset) << "ring once disarms";
}

TEST_F(DispatchTest, AutomaticStopWithinTheWindowRingsAgainWhenNotOnce) {
  Arm(3, 7, 30);
  Slot(3).limit = true;
  // A limit shorter than the two-second window lets one alarm ring twice: it fires at 0.1 s, stops
  // at 1.1 s, fires again at 1.6 s and stops at 2.1 s.
  Slot(3).times = 1;
  Slot(3).one = false;
  FireAt(7, 30, 0, 100);
  SetTime(7, 30, 0, 600);
  Tick();
  EXPECT_TRUE(D().Ringing());
  SetTime(7, 30, 1, 100);
  Tick();
  // The tick that stops the ring does not also start it again, although 1.1 s is still inside the
  // window. That is left to the next tick.
  EXPECT_FALSE(D().Ringing());
  EXPECT_TRUE(Slot(3).onset);
  SetTime(7, 30, 1, 600);
  Tick();
  EXPECT_TRUE(D().Ringing()) << "still armed and still in its window";
  // At 2.1 s both the limit and the window have passed, so this stop is final for the day.
  SetTime(7, 30, 2, 100);
  Tick();
  EXPECT_FALSE(D().Ringing());
}

TEST_F(DispatchTest, CountdownAcrossMidnightFiresAndCanBeStopped) {
  // Started at 23:00 for two hours: the end time is past one day.
  Slot(0).onset = true;
  // Times are fractions of a day, so this sum is 25/24. Taken modulo one day it is 1/24, which is
  // 1:00 on the next day.
  Slot(0).time = EncodeTime(23, 0, 0) + EncodeTime(2, 0, 0);
  Slot(0).sound = false;
  Slot(0).showclock = false;
  clock.Set(2026, 12, 16, 1, 0, 0, 400);
  Tick();
  ASSERT_TRUE(D().Ringing());
  EXPECT_EQ(D().RingingIndex(), 0u);
  clock.Set(2026, 12, 16, 1, 0, 1, 500);
  form1->TrayIcon1MouseDown(TMouseButton::mbLeft, ssLeft, 0, 0);
  EXPECT_TRUE(D().Ringing()) << "within its first two seconds";
  clock.Set(2026, 12, 16, 1, 0, 2, 100);
  form1->TrayIcon1MouseDown(TMouseButton::mbLeft, ssLeft, 0, 0);
  EXPECT_FALSE(D().Ringing());
  EXPECT_FALSE(Slot(0).onset);
}

TEST_F(DispatchTest, TimesAcrossMidnightCompareModuloOneDay) {
  // A countdown ending at 23:59:59: its window runs past midnight.
  Slot(0).onset = true;
  // At 0:00:00.5 the plain difference from this time is almost minus one day. Modulo one day it is
  // 1.5 s, which is inside the window.
  Slot(0).time = EncodeTime(23, 59, 59);
  Slot(0).sound = false;
  Slot(0).showclock = false;
  clock.Set(2026, 12, 16, 0, 0, 0, 500);
  Tick();
  ASSERT_TRUE(D().Ringing());
  clock.Set(2026, 12, 16, 0, 0, 1, 500);
  form1->TrayIcon1MouseDown(TMouseButton::mbLeft, ssLeft, 0, 0);
  EXPECT_FALSE(D().Ringing()) << "2.5 s after the end";

  // An alarm at 23:59 that stops itself after 60 seconds, at midnight.
  Arm(4, 23, 59);
  Slot(4).limit = true;
  // Counted from 23:59:00, the tick at 23:59:59.8 is 59.8 s in and still rings, and the one at
  // 0:00:00.3 is 60.3 s in and stops.
  Slot(4).times = 60;
  Slot(4).sound = false;
  Slot(4).showclock = false;
  clock.Set(2026, 12, 16, 23, 59, 0, 300);
  Tick();
  ASSERT_TRUE(D().Ringing());
  clock.Set(2026, 12, 16, 23, 59, 59, 800);
  Tick();
  EXPECT_TRUE(D().Ringing());
  clock.Set(2026, 12, 17, 0, 0, 0, 300);
  Tick();
  EXPECT_FALSE(D().Ringing());
}

TEST_F(DispatchTest, BlinkSwapsPicturesFromTheTickAfterFiring) {
  Arm(1, 7, 30);
  Slot(1).sound = false;
  FireAt(7, 30, 0);
  EXPECT_FALSE(form1->AlarmPictureShows());
  std::vector<bool> seen;
  for (int i = 1; i <= 4; ++i) {
    SetTime(7, 30, 0, 500 * i);
    Tick();
    seen.push_back(form1->AlarmPictureShows());
  }
  EXPECT_EQ(seen, (std::vector<bool>{true, false, true, false}));
  // Exactly one of the two pictures may be hidden. isHidden() gives the widget's own state, even
  // if its window is not on the screen.
  EXPECT_NE(form1->Image1->isHidden(), form1->Image3->isHidden());
  // The four swaps ended on the centre picture, so this fifth one puts the alarm picture in front
  // and the stop has something to restore.
  SetTime(7, 30, 4);
  Tick();
  D().StopAlarm();
  EXPECT_FALSE(form1->AlarmPictureShows());
  EXPECT_FALSE(form1->Image1->isHidden());
}

TEST_F(DispatchTest, SoundLoopsUntilTheStop) {
  Arm(1, 7, 30);
  FireAt(7, 30, 0);
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->file, dir.File(QStringLiteral("1#Alarm.wav")));
  EXPECT_EQ(player->opens, 1);
  EXPECT_EQ(player->plays, 1);
  // The end of the file starts it again and never stops the ringing.
  player->FinishPlay();
  player->DeliverNotifications();
  EXPECT_EQ(player->plays, 2);
  EXPECT_TRUE(D().Ringing());
  // The stop's own notifications do not start it again.
  SetTime(7, 30, 5);
  D().StopAlarm();
  EXPECT_EQ(player->stops, 1);
  EXPECT_EQ(player->closes, 1);
  // If the handler took the stop for the end of the file, this delivery would raise plays to 3.
  player->DeliverNotifications();
  EXPECT_EQ(player->plays, 2);
  EXPECT_FALSE(player->playing);
}

TEST_F(DispatchTest, MissingSoundFileRingsSilentlyWithoutMessage) {
  Arm(1, 7, 30);
  Slot(1).wavepath = dir.File(QStringLiteral("gone.wav"));
  FireAt(7, 30, 0);
  // A missing file is noticed before the player is asked to open anything, which is why no error
  // is reported here, unlike for a file the player refuses.
  EXPECT_EQ(player->opens, 0);
  EXPECT_TRUE(messages.errors.isEmpty());
  EXPECT_TRUE(form1->State().showing.alarm_shown);
  EXPECT_TRUE(ClockShown());
}

TEST_F(DispatchTest, UnplayableSoundIsReportedAndTheRestOfTheFiringGoesOn) {
  Arm(1, 7, 30);
  player->fail_open = true;
  SetTime(7, 30, 0);
  Tick();
  EXPECT_EQ(messages.errors, QStringList{QStringLiteral("再生エラー")});
  EXPECT_TRUE(D().Ringing()) << "it rings and blinks silently";
  EXPECT_TRUE(form1->State().showing.alarm_shown);
  EXPECT_TRUE(ClockShown()) << "a silent alarm still opens the clock";
  SetTime(7, 30, 0, 500);
  Tick();
  EXPECT_TRUE(form1->AlarmPictureShows());
}

TEST_F(DispatchTest, FiringOpensTheClockWithBallsWhenItWasHidden) {
  Arm(1, 7, 30);
  FireAt(7, 30, 0);
  EXPECT_TRUE(form1->State().showing.alarm_shown);
  EXPECT_TRUE(ClockShown());
  EXPECT_TRUE(ws::IsTopMost(clock_window.get()));

  Slot(2).showclock = false;
  D().StopAlarm();
  // Window and flag are put back to their hidden state, so whatever the second firing changes is
  // its own doing.
  clock_window->hide();
  form1->State().showing.alarm_shown = false;
  Arm(2, 8, 0);
  SetTime(8, 0, 1);
  Tick();
  EXPECT_TRUE(form1->State().showing.alarm_shown) << "set for the next showing";
  EXPECT_FALSE(ClockShown());
}

TEST_F(DispatchTest, WhatEachWayOfStoppingLeavesBehind) {
  struct Case {
    const char* how;
    bool showclock, limit;
    bool clock_after, alarm_shown_after;
  };
  const Case cases[] = {
      {"auto stop with showclock", true, true, false, false},
      {"auto stop without showclock", false, true, false, true},
      {"tray press", true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    // The row without showclock leaves alarm_shown set, so each row must start from a cleared flag
    // and a hidden clock.
    clock_window->hide();
    form1->State().showing.alarm_shown = false;
    Arm(1, 7, 30);
    Slot(1).showclock = c.showclock;
    Slot(1).limit = c.limit;
    Slot(1).times = 5;
    FireAt(7, 30, 0);
    // Five seconds satisfies both ways of stopping: it reaches the limit exactly, and it is past
    // the two seconds in which a press is ignored.
    SetTime(7, 30, 5);
    if (c.limit)
      Tick();
    else
      form1->TrayIcon1MouseDown(TMouseButton::mbLeft, ssLeft, 0, 0);
    EXPECT_FALSE(D().Ringing());
    EXPECT_FALSE(player->playing);
    EXPECT_FALSE(form1->AlarmPictureShows());
    EXPECT_EQ(ClockShown(), c.clock_after);
    EXPECT_EQ(form1->State().showing.alarm_shown, c.alarm_shown_after);
    EXPECT_FALSE(Slot(1).onset);
  }
}

TEST_F(DispatchTest, TrayPressBringsTheButtonForwardAndStopsOnlyAfterTheGuard) {
  Arm(1, 7, 30);
  FireAt(7, 30, 0);
  // Exactly two seconds still counts as guarded, so this press only brings the button forward.
  SetTime(7, 30, 2);
  form1->TrayIcon1MouseDown(TMouseButton::mbLeft, ssLeft, 0, 0);
  EXPECT_TRUE(D().Ringing());
  EXPECT_EQ(desktop.foreground, static_cast<WindowHandle>(form1->winId()));
  // A double click (a click, then the double click itself): the first press
  // stops, the second only brings the button forward.
  SetTime(7, 30, 6);
  emit form1->TrayIcon1->activated(QSystemTrayIcon::Trigger);
  emit form1->TrayIcon1->activated(QSystemTrayIcon::DoubleClick);
  EXPECT_FALSE(D().Ringing());
  EXPECT_EQ(player->stops, 1);
  // One call for each of the three presses, whether or not it stopped the ring. The firing itself
  // adds none.
  EXPECT_EQ(desktop.set_calls, 3);
}

TEST_F(DispatchTest, RingOnceStopRemovesTheMark) {
  Arm(1, 7, 30);
  // Arm() changes the state without redrawing, so the mark has to be drawn here, on a freshly
  // loaded picture.
  form1->ReloadCentrePicture();
  form1->DrawTimerMarks();
  const QImage marked = form1->Image1->Picture();
  FireAt(7, 30, 0);
  SetTime(7, 30, 4);
  D().StopAlarm();
  const QImage after = form1->Image1->Picture();
  EXPECT_NE(after, marked);
  QImage plain(form1->State().button_path);
  // QImage equality also compares the pixel format, so the picture from the file is converted
  // first.
  EXPECT_EQ(after, plain.convertToFormat(QImage::Format_RGB32));
}

TEST_F(DispatchTest, CountdownWithoutShowclockShowsTheCountdownFaceOnce) {
  Slot(0).onset = true;
  Slot(0).time = EncodeTime(7, 30, 0);
  Slot(0).showclock = false;
  Slot(0).sound = false;
  form1->State().houhou = 1;  // a plain press would show the clock
  FireAt(7, 30, 0);
  EXPECT_FALSE(ClockShown());
  SetTime(7, 30, 3);
  // The press that stops it shows the countdown face.
  form1->Image1MouseDown(TMouseButton::mbLeft, ssLeft, 5, 5);
  EXPECT_FALSE(D().Ringing());
  EXPECT_TRUE(form1->State().showing.show_countdown);
  EXPECT_TRUE(ClockShown());
  // The release ends this showing, so that the next press chooses anew between clock and
  // countdown. By then slot 0 no longer rings, and houhou 1 without SHIFT gives the clock.
  form1->Image1MouseUp(TMouseButton::mbLeft, 0, 5, 5);
  SetTime(7, 31, 0);
  form1->Image1MouseDown(TMouseButton::mbLeft, ssLeft, 5, 5);
  EXPECT_FALSE(form1->State().showing.show_countdown) << "only once";
}

TEST_F(DispatchTest, CountdownFiringClosesItsDialogAndShowsTheCountdownFace) {
  QWidget dialog;
  form1->SetCountdownDialogMaker([&dialog] { return &dialog; });
  // The menu makes the dialog (this stand-in is not shown by it).
  form1->mnu_cdntimerClick();
  dialog.show();
  Slot(0).onset = true;
  Slot(0).time = EncodeTime(9, 0, 0);
  FireAt(9, 0, 1);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_TRUE(form1->State().showing.show_countdown);
  // The firing tick has already used up this flag when it returns.
  EXPECT_FALSE(D().CountdownFired());
  EXPECT_TRUE(ClockShown());
}

}  // namespace
