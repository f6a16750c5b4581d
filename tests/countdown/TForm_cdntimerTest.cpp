// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QAccessible>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <exception>
#include <memory>

#include "TestSupport.h"
#include "core/SharedState.h"
#include "countdown/CdnDial.h"
#include "countdown/TForm_cdntimer.h"
#include "platform/Canvas.h"
#include "platform/Clock.h"
#include "platform/Controls.h"
#include "platform/ExceptionHook.h"
#include "platform/SpeedButton.h"
#include "platform/SpinEdit.h"
#include "platform/WindowServices.h"
#include "support/FakeButtonHost.h"
#include "support/SettableClock.h"
#include "support/TestScreens.h"

namespace {

// Drives the countdown dialog through its own widgets, with a settable clock, a scratch ini file,
// a host that records calls and a chosen screen size. The tests move the clock, work the spin
// fields and buttons, and compare the views of one countdown: the remain_ fields behind the shown
// time, slot 0 of the shared alarms, and the text of tickwell.ini. Clock time does not pass by
// itself, so a test sets it and then calls Timer1Timer to bring the shown time up to date. A
// duration meant to come from the file must be written before Open, because the dialog reads it
// when shown.
class CdnTimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The screen size and the clock are set before the dialog is built, since it is given both and
    // the centring test relies on 1280 x 1024.
    screens.SetSize(QSize(1280, 1024));
    clock.Set(2026, 12, 15, 12, 0, 0);
    state.alarms[0].one = true;
    dialog = std::make_unique<TForm_cdntimer>(state, clock, host, screens);
  }
  void TearDown() override {
    dialog.reset();
    // The hook is not a member of the fixture, so it would outlive this test unless cleared here.
    SetExceptionHook(nullptr);
  }

  void SetTime(int h, int m, int s, int ms = 0) {
    // A TDateTime counts days, with the time of day as its fraction. The floor keeps the current
    // date, so this can move the clock within one day but never into the next.
    clock.Set(std::floor(clock.Now()) + EncodeTime(h, m, s, ms));
  }
  void WriteIni(const QByteArray& text) { dir.Write(QStringLiteral("tickwell.ini"), text); }
  QByteArray ReadIni() const { return dir.Read(QStringLiteral("tickwell.ini")); }

  void Open() {
    dialog->show();
    // A fatal failure here leaves Open but not the calling test, which goes on with its next line.
    ASSERT_TRUE(dialog->isVisible());
  }
  void Close() { dialog->close(); }

  Talarm& Countdown() { return state.alarms[0]; }
  // The shown time as h:mm:ss.
  QString Shown() const {
    // Minutes and seconds are padded to two digits and hours are not, so 2, 45, 0 reads "2:45:00".
    return QStringLiteral("%1:%2:%3")
        .arg(dialog->remain_hh)
        .arg(dialog->remain_mm, 2, 10, QLatin1Char('0'))
        .arg(dialog->remain_ss, 2, 10, QLatin1Char('0'));
  }
  // Seconds from now to the moment the countdown falls due.
  double SecondsLeft() const {
    // The difference of two day fractions is not wrapped at midnight. It goes negative once the
    // due moment has passed, and it is right for a due time after midnight as long as the slot
    // holds a value above 1 and the clock is still on the starting day.
    return (state.alarms[0].time - TimeOfDay(clock.Now())) * kSecondsPerDay;
  }
  // Looks at both buttons, so a state with both down or both up does not count as running. The
  // slot's onset flag is a separate matter and is checked on its own.
  bool Running() const { return dialog->btn_1->Down() && !dialog->btn_2->Down(); }
  bool Ticking() const { return dialog->Timer1->isActive(); }

  // Declaration order matters: host is built from dir, and dialog comes last because it is
  // constructed with the clock, host, screens and state above it.
  ScratchDir dir;
  FakeButtonHost host{dir.Dir()};
  SettableClock clock;
  TestScreens screens;
  SharedState state;
  std::unique_ptr<TForm_cdntimer> dialog;
};

TEST_F(CdnTimerTest, TheDialogItsCaptionSizeAndControls) {
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("カウントダウンタイマー設定"));
  EXPECT_EQ(dialog->size(), QSize(361, 209));
  EXPECT_EQ(dialog->Image1->size(), QSize(120, 120));
  EXPECT_EQ(dialog->btnop->y(), 72);
  EXPECT_EQ(dialog->btnop->text(), QStringLiteral("オプション▼"));
  EXPECT_EQ(dialog->btn_1->text(), QStringLiteral("スタート"));
  EXPECT_EQ(dialog->btn_2->text(), QStringLiteral("ストップ"));
  EXPECT_EQ(dialog->btn_3->text(), QStringLiteral("リセット"));
  EXPECT_EQ(dialog->SpinEdit1->MinValue(), 0);
  EXPECT_EQ(dialog->SpinEdit1->MaxValue(), 12);
  // The range is one step wider than 0..59 at each end, which gives an arrow key room to step past
  // 59 or 0 before the value wraps.
  EXPECT_EQ(dialog->SpinEdit2->MinValue(), -1);
  EXPECT_EQ(dialog->SpinEdit2->MaxValue(), 60);
  EXPECT_EQ(dialog->Timer1->interval(), 500);
  EXPECT_FALSE(dialog->Timer1->isActive());
  // Centred on the screen.
  const QRect frame = dialog->frameGeometry();
  EXPECT_NEAR(frame.center().x(), 640, 2);
  // y() is the top of the window frame while height() leaves the caption out, so the caption
  // height is added before halving. Half of 1024 is 512.
  EXPECT_NEAR(dialog->y() + (dialog->height() + ws::CaptionHeight(dialog.get())) / 2, 512, 2);
  EXPECT_FALSE(dialog->isVisible()) << "made hidden at start-up";
}

TEST_F(CdnTimerTest, ShowWhileStoppedTakesTheLastDurationFromTheFile) {
  WriteIni("[timer0]\nhh=2\nmm=45\n");
  Open();
  EXPECT_TRUE(dialog->btn_2->Down());
  EXPECT_FALSE(dialog->btn_1->Down());
  EXPECT_TRUE(dialog->SpinEdit1->isEnabled());
  EXPECT_TRUE(dialog->btn_3->isEnabled());
  EXPECT_EQ(dialog->SpinEdit1->Value(), 2);
  EXPECT_EQ(dialog->SpinEdit2->Value(), 45);
  EXPECT_EQ(Shown(), "2:45:00");
  // hasFocus() needs an active window, which a test platform may not grant; focusWidget() still
  // names the child that would get the focus.
  EXPECT_TRUE(dialog->BitBtn1->hasFocus() || dialog->focusWidget() == dialog->BitBtn1);
  EXPECT_FALSE(Ticking());
}

// Whatever a hand-edited file holds, the dialog shows hours 0..12 and
// minutes 0..59, and no Start runs longer than 12:59:00 or backwards.
TEST_F(CdnTimerTest, BadDurationsInTheFileAreClampedOrDefaulted) {
  struct Case {
    const char* name;
    QByteArray ini;
    int hours, minutes;
  };
  // A missing or non-numeric entry falls back to 0:01, while a number out of range is clamped
  // field by field. Nothing carries over: hh=1 with mm=60 becomes 1:59, not 2:00.
  const Case cases[] = {
      {"no file", "", 0, 1},
      {"no section", "[pos]\ntop=3\n", 0, 1},
      {"99 and 99", "[timer0]\nhh=99\nmm=99\n", 12, 59},
      {"-5 and -5", "[timer0]\nhh=-5\nmm=-5\n", 0, 0},
      {"text", "[timer0]\nhh=abc\nmm=x1\n", 0, 1},
      {"nothing", "[timer0]\nhh=\nmm=\n", 0, 1},
      {"60 minutes", "[timer0]\nhh=1\nmm=60\n", 1, 59},
      {"largest", "[timer0]\nhh=12\nmm=59\n", 12, 59},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh dialog for each case keeps field values from leaking into the next. The new one is
    // built before the old one is destroyed, so for a moment both refer to the same state.
    dialog = std::make_unique<TForm_cdntimer>(state, clock, host, screens);
    Countdown().onset = false;
    WriteIni(c.ini);
    Open();
    EXPECT_EQ(dialog->SpinEdit1->Value(), c.hours);
    EXPECT_EQ(dialog->SpinEdit2->Value(), c.minutes);
    EXPECT_EQ(dialog->remain_hh, c.hours);
    EXPECT_EQ(dialog->remain_mm, c.minutes);
    dialog->btn_1->Click();
    ASSERT_TRUE(Countdown().onset);
    // The clock stands at 12:00, so 12:59 falls due at 24:59. The expected 46740 seconds come out
    // only if the slot keeps a time above 1 instead of wrapping it to 0:59.
    EXPECT_NEAR(SecondsLeft(), c.hours * 3600 + c.minutes * 60, 1e-3);
    EXPECT_LE(SecondsLeft(), 12 * 3600 + 59 * 60 + 1e-3);
    const QByteArray expected =
        QByteArray("hh=") + QByteArray::number(c.hours) + "\nmm=" + QByteArray::number(c.minutes);
    // Searches for the pair rather than comparing the whole file, because a case may have other
    // sections, such as [pos].
    EXPECT_TRUE(ReadIni().contains(expected)) << ReadIni().toStdString();
    dialog->btn_2->Click();
    Close();
  }
}

// Typed values the fields have not clamped yet (the speed buttons take no
// focus, so the field is not left) do not reach the countdown either.
TEST_F(CdnTimerTest, TypedHoursBeyondTwelveStartTwelve) {
  Open();
  dialog->SpinEdit1->SetText(QStringLiteral("99"));
  dialog->SpinEdit2->SetText(QStringLiteral("30"));
  // The shown time is already limited before Start is clicked, so the typed 99 is cut to 12 as the
  // text changes.
  EXPECT_EQ(Shown(), "12:30:00");
  dialog->btn_1->Click();
  EXPECT_NEAR(SecondsLeft(), 12 * 3600 + 30 * 60, 1e-3);
  EXPECT_TRUE(ReadIni().contains("hh=12\nmm=30"));
}

TEST_F(CdnTimerTest, MinutesWrapWithoutCarryingAndHoursStopAtTheirEnds) {
  struct Case {
    const char* name;
    int hours, minutes;  // before
    bool minutes_field;
    int delta;
    int want_hours, want_minutes;
  };
  const Case cases[] = {
      {"59 up", 3, 59, true, +1, 3, 0},         {"0 down", 3, 0, true, -1, 3, 59},
      {"1 down", 0, 1, true, -1, 0, 0},         {"hours 0 down", 0, 5, false, -1, 0, 5},
      {"hours 12 up", 12, 5, false, +1, 12, 5}, {"hours up", 4, 5, false, +1, 5, 5},
  };
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one open dialog, so both fields are set afresh to undo the step before.
    dialog->SpinEdit1->SetValue(c.hours);
    dialog->SpinEdit2->SetValue(c.minutes);
    TSpinEdit* field = c.minutes_field ? dialog->SpinEdit2 : dialog->SpinEdit1;
    // As the user does it: the arrow keys in the field.
    field->setFocus();
    // The key goes to the inner line edit, which is where the user's typing would arrive.
    QTest::keyClick(field->Editor(), c.delta > 0 ? Qt::Key_Up : Qt::Key_Down);
    EXPECT_EQ(dialog->SpinEdit1->Value(), c.want_hours);
    EXPECT_EQ(dialog->SpinEdit2->Value(), c.want_minutes);
    EXPECT_EQ(dialog->remain_hh, c.want_hours);
    EXPECT_EQ(dialog->remain_mm, c.want_minutes);
    EXPECT_EQ(dialog->remain_ss, 0);
  }
}

TEST_F(CdnTimerTest, StartArmsTheSlotAtNowPlusTheDurationAndStoresTheSpinValues) {
  SetTime(10, 15, 20, 250);
  Open();
  dialog->SpinEdit1->SetValue(1);
  dialog->SpinEdit2->SetValue(30);
  dialog->btn_1->Click();
  EXPECT_TRUE(Countdown().onset);
  EXPECT_TRUE(Running());
  EXPECT_FALSE(dialog->SpinEdit1->isEnabled());
  EXPECT_FALSE(dialog->SpinEdit2->isEnabled());
  EXPECT_FALSE(dialog->btn_3->isEnabled());
  // Compared in seconds, so the tolerance means one millisecond. The 250 ms of the start must
  // survive: 10:15:20.250 plus 1:30 is 11:45:20.250.
  EXPECT_NEAR(Countdown().time * kSecondsPerDay, EncodeTime(11, 45, 20, 250) * kSecondsPerDay,
              1e-3);
  EXPECT_EQ(ReadIni(), "[timer0]\nhh=1\nmm=30\n");
  EXPECT_TRUE(Ticking());
  SetTime(10, 15, 25, 0);
  dialog->Timer1Timer();
  // 1:29:55.250 is left, and the shown time drops the fraction.
  EXPECT_EQ(Shown(), "1:29:55");
}

// Start runs the countdown whatever the file does; when the file cannot be
// written, the error says that it started but its time is not saved. Once
// the file can be written, the next start saves it.
TEST_F(CdnTimerTest, AStartThatCannotSaveStillRunsAndSaysSo) {
  QStringList said;
  SetExceptionHook([&](std::exception_ptr e) {
    try {
      // An exception_ptr cannot be read directly, so it is rethrown to get at its message.
      std::rethrow_exception(e);
    } catch (const std::exception& error) {
      said << QString::fromStdString(error.what());
    }
  });
  QDir(dir.Dir()).mkdir("tickwell.ini");  // a folder where the file should be
  SetTime(10, 0, 0);
  Open();
  dialog->SpinEdit1->SetValue(2);
  dialog->SpinEdit2->SetValue(5);
  dialog->btn_1->Click();
  EXPECT_TRUE(Countdown().onset);
  EXPECT_TRUE(Running());
  EXPECT_NEAR(SecondsLeft(), 2 * 3600 + 5 * 60, 1e-3);
  // Comparing the whole list also demands that the failure is reported exactly once.
  EXPECT_EQ(said, QStringList{QStringLiteral("カウントダウンを開始しましたが、時間を設定ファイルに"
                                             "保存できませんでした。\n") +
                              dir.File("tickwell.ini") + " に書き込めません"});
  // Start does nothing while the countdown runs, so it has to be stopped before another Start can
  // save.
  dialog->btn_2->Click();
  QDir(dir.Dir()).rmdir("tickwell.ini");
  said.clear();
  dialog->btn_1->Click();
  EXPECT_TRUE(said.isEmpty());
  EXPECT_EQ(ReadIni(), "[timer0]\nhh=2\nmm=5\n");
}

TEST_F(CdnTimerTest, StartAtZeroIsDueAtOnce) {
  Open();
  dialog->SpinEdit1->SetValue(0);
  dialog->SpinEdit2->SetValue(0);
  dialog->btn_1->Click();
  EXPECT_TRUE(Countdown().onset);
  // Exact equality is fair here, because adding a zero duration to the time of day brings in no
  // rounding.
  EXPECT_DOUBLE_EQ(Countdown().time, TimeOfDay(clock.Now()));
}

TEST_F(CdnTimerTest, StopPausesAndStartResumesWhileTheFileGetsTheSpinValues) {
  SetTime(9, 0, 0);
  Open();
  dialog->SpinEdit1->SetValue(0);
  dialog->SpinEdit2->SetValue(10);
  dialog->btn_1->Click();
  SetTime(9, 4, 30);
  dialog->Timer1Timer();
  EXPECT_EQ(Shown(), "0:05:30");
  dialog->btn_2->Click();
  EXPECT_FALSE(Countdown().onset);
  EXPECT_TRUE(dialog->btn_2->Down());
  EXPECT_TRUE(dialog->SpinEdit1->isEnabled());
  EXPECT_TRUE(dialog->btn_3->isEnabled());
  EXPECT_FALSE(Ticking()) << "nothing to redraw while paused";
  // A while later the dial still holds the remainder, and Start resumes it.
  SetTime(9, 30, 0);
  EXPECT_EQ(Shown(), "0:05:30");
  // Emptying the file proves that the second Start writes it again, and that it stores the chosen
  // 0:10 rather than the 5:30 that is left.
  dir.Write(QStringLiteral("tickwell.ini"), "");
  dialog->btn_1->Click();
  // 5:30 is 330 seconds, counted from the new start at 9:30:00 and not from the moment of the
  // pause.
  EXPECT_NEAR(SecondsLeft(), 330, 1e-3);
  EXPECT_EQ(ReadIni(), "[timer0]\nhh=0\nmm=10\n");
}

TEST_F(CdnTimerTest, ReopeningAPausedCountdownStartsFromTheSpinValues) {
  SetTime(9, 0, 0);
  Open();
  dialog->SpinEdit1->SetValue(0);
  dialog->SpinEdit2->SetValue(10);
  dialog->btn_1->Click();
  SetTime(9, 4, 30);
  dialog->Timer1Timer();
  dialog->btn_2->Click();
  Close();
  Open();
  // Pausing alone would have kept 0:05:30; closing and showing the dialog again discards that
  // remainder.
  EXPECT_EQ(Shown(), "0:10:00");
  dialog->btn_1->Click();
  EXPECT_NEAR(SecondsLeft(), 600, 1e-3);
}

TEST_F(CdnTimerTest, ResetTakesTheSpinValuesOnlyWhileStopped) {
  SetTime(9, 0, 0);
  Open();
  dialog->SpinEdit2->SetValue(10);
  dialog->btn_1->Click();
  SetTime(9, 4, 30);
  dialog->Timer1Timer();
  const TDateTime due = Countdown().time;
  // Start and Reset while running change nothing.
  dialog->btn_1->Click();
  // The Reset button is disabled while running and would ignore a click, so its handler is called
  // directly to test its own check.
  dialog->btn_3Click();
  EXPECT_EQ(Countdown().time, due);
  EXPECT_TRUE(Countdown().onset);
  EXPECT_EQ(Shown(), "0:05:30");
  dialog->btn_2->Click();
  dialog->btn_3->click();
  EXPECT_EQ(Shown(), "0:10:00");
  // While running the spin edits leave the shown time alone.
  dialog->btn_1->Click();
  // The field is disabled for the user at this point, but code can still set it, and the shown
  // time must not follow.
  dialog->SpinEdit2->SetValue(20);
  EXPECT_EQ(Shown(), "0:10:00");
}

TEST_F(CdnTimerTest, TheDialCountsAcrossMidnight) {
  SetTime(23, 30, 0);
  Open();
  dialog->SpinEdit1->SetValue(1);
  dialog->SpinEdit2->SetValue(0);
  dialog->btn_1->Click();
  SetTime(23, 45, 0);
  dialog->Timer1Timer();
  EXPECT_EQ(Shown(), "0:45:00");
  // Adds a day, which SetTime cannot do. The time of day drops from 23:45 to 0:15 while the due
  // time is 0:30, so the dial must allow for the change of date to show 0:15:00.
  clock.Set(std::floor(clock.Now()) + 1 + EncodeTime(0, 15, 0));
  dialog->Timer1Timer();
  EXPECT_EQ(Shown(), "0:15:00");
}

TEST_F(CdnTimerTest, OpenedAfterTheCountdownFellDueShowsTheTimeSince) {
  // The slot is armed before Open, because the dialog decides between its running and stopped
  // states when it is shown.
  Countdown().onset = true;  // still armed: it rings
  Countdown().time = EncodeTime(8, 0, 0);
  SetTime(8, 1, 15, 400);
  Open();
  EXPECT_TRUE(Running());
  EXPECT_FALSE(dialog->SpinEdit2->isEnabled());
  // Past the due moment the display counts up: 8:01:15.400 is 75.4 seconds after 8:00:00, shown as
  // 0:01:15.
  EXPECT_EQ(Shown(), "0:01:15");
  EXPECT_TRUE(Ticking());
  SetTime(8, 1, 20);
  dialog->Timer1Timer();
  EXPECT_EQ(Shown(), "0:01:20");
  // The ringing ends and disarms the slot: the next tick stops the timer.
  Countdown().onset = false;
  dialog->Timer1Timer();
  EXPECT_FALSE(Ticking());
  EXPECT_EQ(Shown(), "0:01:20");
}

// The tick runs only while a running countdown shows on the screen.
TEST_F(CdnTimerTest, TheTickRunsOnlyWhileARunningCountdownIsShown) {
  Open();
  EXPECT_FALSE(Ticking());
  dialog->btn_1->Click();
  EXPECT_TRUE(Ticking());
  Close();
  EXPECT_TRUE(Countdown().onset) << "closing does not stop the countdown";
  EXPECT_FALSE(Ticking());
  SetTime(12, 0, 30);
  Open();
  EXPECT_TRUE(Ticking());
  // With no file the duration is the default minute, so 30 seconds remain even though the dialog
  // was hidden meanwhile.
  EXPECT_EQ(Shown(), "0:00:30");
  dialog->btn_2->Click();
  EXPECT_FALSE(Ticking());
  // A real tick while shown.
  dialog->btn_1->Click();
  SetTime(12, 0, 40);
  // 700 ms is longer than the 500 ms interval, so at least one timer event arrives. The settable
  // clock stays at 12:00:40, so further ticks would not alter the result: 30 seconds were left at
  // 12:00:30, hence 20 now.
  QTest::qWait(700);
  EXPECT_EQ(Shown(), "0:00:20");
}

TEST_F(CdnTimerTest, StartAndStopTellTheDispatcherButRepeatsDoNot) {
  Open();
  // Drops whatever was recorded up to here, so the lists below hold just the effects of the
  // buttons.
  host.calls.clear();
  dialog->btn_1->Click();
  dialog->btn_1Click();  // already running: nothing
  EXPECT_EQ(host.calls, QStringList({"AlarmsChanged"}));
  host.calls.clear();
  dialog->btn_2->Click();
  EXPECT_EQ(host.calls, QStringList({"AlarmsChanged"}));
}

TEST_F(CdnTimerTest, EveryCloseReloadsTheCentrePictureThenDrawsTheMarks) {
  Open();
  dialog->BitBtn1->click();
  EXPECT_FALSE(dialog->isVisible());
  // The list is not cleared first, so it also demands that building and opening the dialog record
  // no calls. The order counts as well.
  EXPECT_EQ(host.calls, QStringList({"ReloadCentrePicture", "DrawTimerMarks"}));
  host.calls.clear();
  Open();
  QTest::keyClick(dialog.get(), Qt::Key_Escape);
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(host.calls, QStringList({"ReloadCentrePicture", "DrawTimerMarks"}));
}

TEST_F(CdnTimerTest, OptionsOpenForTheCountdownSlotAtTheOptionsButton) {
  Open();
  dialog->move(200, 150);
  int slot = -1;
  QPoint at;
  dialog->show_options = [&](int s, QPoint p) {
    slot = s;
    at = p;
  };
  dialog->btnop->click();
  EXPECT_EQ(slot, 0);
  // The point is in screen coordinates, taken from the dialog's position; 72 is the button's own
  // top edge. With the dialog at (200, 150) that gives (250, 222).
  EXPECT_EQ(at, QPoint(dialog->x() + 50, dialog->y() + 72));
  dialog->show_options = nullptr;
  dialog->btnop->click();  // without an options dialog nothing happens
}

TEST_F(CdnTimerTest, TheDialShowsTheShownTime) {
  WriteIni("[timer0]\nhh=3\nmm=45\n");
  Open();
  const QImage& shown = dialog->Image1->Picture();
  ASSERT_EQ(shown.size(), QSize(120, 120));
  QImage expected(120, 120, QImage::Format_RGB32);
  {
    // The inner scope ends the canvas before the image is compared, so painting is finished by
    // then.
    Canvas canvas(expected);
    PaintCdnDial(canvas, state, 3, 45, 0);
  }
  EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32), expected);
  EXPECT_EQ(dialog->Image1->accessibleDescription(), QStringLiteral("3:45:00"));
}

// A screen reader names every control the keyboard can reach, the two time
// fields included (the field itself, not only the spin edit round it).
TEST_F(CdnTimerTest, EveryControlHasAnAccessibleName) {
  int named = 0;
  for (QWidget* w : dialog->findChildren<QWidget*>()) {
    // Line edits count whatever their focus policy, so the editors inside the spin edits are
    // checked too.
    const bool control = w->focusPolicy() != Qt::NoFocus || qobject_cast<QLineEdit*>(w);
    if (!control) continue;
    SCOPED_TRACE(w->metaObject()->className());
    // What a screen reader is told: the set name, or the caption of a button.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    ASSERT_NE(iface, nullptr);
    EXPECT_FALSE(iface->text(QAccessible::Name).isEmpty());
    ++named;
  }
  EXPECT_EQ(dialog->SpinEdit1->Editor()->accessibleName(), "時間");
  EXPECT_EQ(dialog->SpinEdit2->Editor()->accessibleName(), "分");
  // Without a lower bound the test would pass even if the loop found no controls at all.
  EXPECT_GE(named, 7);
}

}  // namespace
