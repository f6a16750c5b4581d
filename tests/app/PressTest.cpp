// SPDX-License-Identifier: GPL-3.0-or-later
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "app/DateHint.h"

namespace {

class PressTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    CopyDefaultFiles();
    Start();
  }
  // A left press and release on the centre at the given seconds of today.
  bool ShowingAt(double seconds_after_noon) {
    clock.Set(std::floor(clock.Now()) + 0.5 + seconds_after_noon / kSecondsPerDay);
    form1->Image1MouseDown(TMouseButton::mbLeft, ssLeft, 5, 5);
    const bool countdown = form1->State().showing.show_countdown;
    form1->Image1MouseUp(TMouseButton::mbLeft, 0, 5, 5);
    return countdown;
  }
  void RunCountdown() {
    form1->State().alarms[0].onset = true;
    form1->State().alarms[0].time = 0.9;
  }
};

// How a press chooses between the clock and the countdown. Each case is a
// run of presses on a button just started: for each press, the rule in
// force (houhou), SHIFT held or not, the seconds after noon, and whether the
// countdown shows.
struct Press {
  std::int16_t houhou;
  bool shift;
  double at;
  bool countdown;
  const char* why = "";
};
struct PressRun {
  const char* name;
  bool countdown_runs;
  std::vector<Press> presses;
};

void PrintTo(const PressRun& run, std::ostream* out) { *out << run.name; }

class PressRuleTest : public PressTest, public ::testing::WithParamInterface<PressRun> {};

TEST_P(PressRuleTest, ShowsTheClockOrTheCountdown) {
  const PressRun& run = GetParam();
  if (run.countdown_runs) RunCountdown();
  for (const Press& p : run.presses) {
    SCOPED_TRACE(testing::Message()
                 << "houhou " << p.houhou << (p.shift ? ", SHIFT" : "") << ", at " << p.at << " s");
    form1->State().houhou = p.houhou;
    desktop.shift = p.shift;
    EXPECT_EQ(ShowingAt(p.at), p.countdown) << p.why;
    EXPECT_FALSE(form1->shift_at_press) << "cleared at the release";
  }
}

INSTANTIATE_TEST_SUITE_P(Houhou, PressRuleTest,
                         ::testing::Values(
                             // Press (clock), again 2 s after releasing (countdown), again 1 s
                             // later (clock), again 10 s later (clock).
                             PressRun{"TwoQuickRepressShowsTheCountdown",
                                      true,
                                      {{2, false, 0, false},
                                       {2, false, 2, true},
                                       {2, false, 3, false},
                                       {2, false, 13, false},
                                       {2, false, 74, false, "61 s is no quick re-press"}}},
                             PressRun{"ThreeIsTheReverse",
                                      true,
                                      {{3, false, 0, true, "the first press of the run"},
                                       {3, false, 1, false},
                                       {3, false, 2, true},
                                       {3, false, 3, false},
                                       {3, false, 4, true},
                                       {3, false, 65, true, "61 s later: not quick"}}},
                             PressRun{"OneFollowsShiftAndOtherValuesShowTheClock",
                                      true,
                                      {{1, true, 0, true},
                                       {1, false, 1, false},
                                       {0, true, 10, false},
                                       {4, true, 14, false},
                                       {-1, true, 9, false}}},
                             PressRun{"WithoutCountdownAlwaysTheClock",
                                      false,
                                      {{1, true, 100, false},
                                       {1, true, 101, false},
                                       {2, true, 200, false},
                                       {2, true, 201, false},
                                       {3, true, 300, false},
                                       {3, true, 301, false}}}),
                         [](const ::testing::TestParamInfo<PressRun>& info) {
                           return std::string(info.param.name);
                         });

// The quick re-press is timed on the time that really passed: a wall clock
// set back or forward between the release and the next press changes
// nothing, and a machine that slept in between makes no press quick.
TEST_F(PressTest, TheQuickRePressCountsTheTimeThatPassedWhateverTheWallClockSays) {
  const struct {
    const char* name;
    std::function<void(SettableClock&)> between;  // from the release to the next press
    bool quick;
  } cases[] = {
      {"the clock set back an hour, 10 s later",
       [](SettableClock& c) {
         c.SetWallClock(c.Now() - 1.0 / 24);
         c.AdvanceMs(10000);
       },
       false},
      {"the clock set forward an hour, 1 s later",
       [](SettableClock& c) {
         c.SetWallClock(c.Now() + 1.0 / 24);
         c.AdvanceMs(1000);
       },
       true},
      {"the machine slept an hour, 1 s later",
       [](SettableClock& c) {
         c.Suspend(3600 * 1000);
         c.AdvanceMs(1000);
       },
       false},
  };
  RunCountdown();
  form1->State().houhou = kHouhouQuickRepress;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clock.AdvanceMs(60000);
    form1->Image1MouseDown(TMouseButton::mbLeft, ssLeft, 5, 5);
    EXPECT_FALSE(form1->State().showing.show_countdown) << "a press long after the last";
    form1->Image1MouseUp(TMouseButton::mbLeft, 0, 5, 5);
    c.between(clock);
    form1->Image1MouseDown(TMouseButton::mbLeft, ssLeft, 5, 5);
    EXPECT_EQ(form1->State().showing.show_countdown, c.quick);
    form1->Image1MouseUp(TMouseButton::mbLeft, 0, 5, 5);
  }
}

TEST_F(PressTest, PressShowsClockAndTooltipReleaseHidesAndRestoresFocus) {
  form1->move(500, 300);
  desktop.foreground = 77;
  form1->Image1MouseMove(0, 4, 4);
  desktop.foreground = static_cast<WindowHandle>(form1->winId());
  form1->Image1MouseDown(TMouseButton::mbLeft, ssLeft, 4, 4);
  EXPECT_TRUE(clock_window->isVisible());
  ASSERT_NE(form1->date_hint, nullptr);
  EXPECT_TRUE(form1->date_hint->isVisible());
  EXPECT_EQ(form1->Panel1->geometry(), QRect(2, 2, 26, 26)) << "pressed layout";
  // Above the button, centred on the pedestal.
  const QRect hint = form1->date_hint->geometry();
  EXPECT_LT(hint.bottom(), 300);
  EXPECT_NEAR(hint.center().x(), 500 + 45 / 2, 2);

  form1->Image1MouseUp(TMouseButton::mbLeft, 0, 4, 4);
  EXPECT_FALSE(clock_window->isVisible());
  EXPECT_EQ(form1->date_hint, nullptr);
  EXPECT_EQ(desktop.foreground, 77u) << "the window that had the focus gets it back";
  EXPECT_EQ(form1->Panel1->geometry(), QRect(0, 0, 30, 30));
  EXPECT_DOUBLE_EQ(form1->last_release_time, clock.Now());
}

// The foreground window can change while the mouse rests on the centre (a
// window activated from the keyboard, or one that opens and takes the
// focus): no move tells of it, the window system does. A change while the
// mouse is elsewhere waits for the next move over the centre.
TEST_F(PressTest, AWindowActivatedWhileTheMouseRestsOnTheCentreGetsTheKeyboardBack) {
  const struct {
    bool mouse_on_centre;
    WindowHandle restored;
  } cases[] = {{true, 88}, {false, 77}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mouse_on_centre ? "mouse on the centre" : "mouse elsewhere");
    desktop.foreground = 77;
    form1->Image1MouseMove(0, 4, 4);
    // As the toolkit records where the mouse is.
    form1->Panel1->setAttribute(Qt::WA_UnderMouse, c.mouse_on_centre);
    desktop.ChangeForeground(88);
    form1->Image1MouseDown(TMouseButton::mbLeft, ssLeft, 4, 4);
    form1->Image1MouseUp(TMouseButton::mbLeft, 0, 4, 4);
    EXPECT_EQ(desktop.foreground, c.restored);
  }
  form1.reset();
  EXPECT_FALSE(desktop.watcher) << "the button no longer listens once it is gone";
}

TEST_F(PressTest, TooltipGoesBelowTheButtonAtTheTopOfTheScreen) {
  form1->move(500, 0);
  form1->Image1MouseDown(TMouseButton::mbLeft, ssLeft, 4, 4);
  ASSERT_NE(form1->date_hint, nullptr);
  EXPECT_EQ(form1->date_hint->geometry().top(), 47);
}

TEST_F(PressTest, MiddleButtonShowsTheClockWithoutTooltip) {
  form1->Image1MouseDown(TMouseButton::mbMiddle, ssMiddle, 4, 4);
  EXPECT_TRUE(clock_window->isVisible());
  EXPECT_EQ(form1->date_hint, nullptr);
  form1->Image1MouseUp(TMouseButton::mbMiddle, 0, 4, 4);
  EXPECT_FALSE(clock_window->isVisible());
}

TEST_F(PressTest, DateTextFormat) {
  const QLocale ja(QLocale::Japanese, QLocale::Japan);
  EXPECT_EQ(DateHint::DateText(QDate(2024, 5, 3), ja), QStringLiteral("24年5月3日(金)"));
  EXPECT_EQ(DateHint::DateText(QDate(2009, 12, 27), ja), QStringLiteral("09年12月27日(日)"));
}

TEST_F(PressTest, RightPressOpensMenuUnlessTheAlarmPictureShows) {
  form1->move(300, 200);
  form1->show();
  form1->Image1MouseDown(TMouseButton::mbRight, ssRight, 4, 4);
  EXPECT_TRUE(form1->PopupMenu1->isVisible());
  EXPECT_EQ(form1->PopupMenu1->pos(), QPoint(350, 250));
  EXPECT_FALSE(clock_window->isVisible());
  form1->PopupMenu1->hide();

  form1->Image1->hide();
  form1->Image3->show();
  form1->Image1MouseDown(TMouseButton::mbRight, ssRight, 4, 4);
  EXPECT_FALSE(form1->PopupMenu1->isVisible());
  // Left and right together: nothing either.
  form1->Image3->hide();
  form1->Image1->show();
  form1->Image1MouseDown(TMouseButton::mbRight, ssRight | ssLeft, 4, 4);
  EXPECT_FALSE(form1->PopupMenu1->isVisible());
}

TEST_F(PressTest, PressStopsARingingSlotOnlyAfterItsFirstTwoSeconds) {
  Talarm& a = form1->State().alarms[2];
  a.onset = true;
  a.time = EncodeTime(7, 30, 0);
  SetTime(7, 30, 0);
  Tick();
  ASSERT_TRUE(D().Ringing());
  clock_window->hide();
  SetTime(7, 30, 1);
  form1->Image1MouseDown(TMouseButton::mbLeft, ssLeft, 4, 4);
  EXPECT_TRUE(D().Ringing());
  EXPECT_TRUE(clock_window->isVisible());
  form1->Image1MouseUp(TMouseButton::mbLeft, 0, 4, 4);

  SetTime(7, 30, 3);
  form1->Image1MouseDown(TMouseButton::mbLeft, ssLeft, 4, 4);
  EXPECT_FALSE(D().Ringing());
  EXPECT_TRUE(clock_window->isVisible());
  EXPECT_FALSE(a.onset);
}

TEST_F(PressTest, ReleaseWhileTheAlarmPictureShowsIsIgnored) {
  form1->Image1MouseDown(TMouseButton::mbLeft, ssLeft, 4, 4);
  form1->Image1->hide();
  form1->Image3->show();
  form1->Image1MouseUp(TMouseButton::mbLeft, 0, 4, 4);
  EXPECT_TRUE(clock_window->isVisible());
  EXPECT_NE(form1->date_hint, nullptr);
  EXPECT_EQ(form1->last_release_time, 0.0);
}

// Counts the showings of a window.
class ShowCounter : public QObject {
 public:
  int shows = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) ++shows;
    return QObject::eventFilter(watched, event);
  }
};

// A press and its release that reach the program together (a touchpad tap,
// a click on a busy machine): the press shows the clock, the release hides
// it again, and the centre is back at rest; with either button.
TEST_F(PressTest, PressAndReleaseDeliveredTogetherLeaveTheClockHidden) {
  form1->show();
  ShowCounter counter;
  clock_window->installEventFilter(&counter);
  QWidget* centre = form1->Panel1;
  const QRect resting = centre->geometry();
  const QPointF at(centre->width() / 2.0, centre->height() / 2.0);
  const QPointF global = centre->mapToGlobal(at);
  for (const Qt::MouseButton button : {Qt::LeftButton, Qt::MiddleButton}) {
    SCOPED_TRACE(button == Qt::LeftButton ? "left" : "middle");
    counter.shows = 0;
    form1->last_release_time = 0;
    QCoreApplication::postEvent(centre, new QMouseEvent(QEvent::MouseButtonPress, at, global,
                                                        button, button, Qt::NoModifier));
    QCoreApplication::postEvent(centre, new QMouseEvent(QEvent::MouseButtonRelease, at, global,
                                                        button, Qt::NoButton, Qt::NoModifier));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(counter.shows, 1) << "the press showed the clock";
    EXPECT_NE(form1->last_release_time, 0.0) << "the release was handled";
    EXPECT_FALSE(clock_window->isVisible());
    EXPECT_EQ(form1->date_hint, nullptr);
    EXPECT_EQ(centre->geometry(), resting);
  }
  clock_window->removeEventFilter(&counter);
}

TEST_F(PressTest, OpeningEffectOnlyOnEffectDaysOneShowingInFive) {
  struct Case {
    bool effect_day;
    int draw;
    bool effect;
    int draws;
  };
  for (const Case& c :
       {Case{true, 0, true, 1}, Case{true, 3, false, 1}, Case{false, 0, false, 0}}) {
    form1->effect_day = c.effect_day;
    random.queue = {c.draw};
    random.draws = 0;
    form1->ShowClockWindow();
    EXPECT_EQ(form1->State().showing.show_effect, c.effect);
    EXPECT_EQ(random.draws, c.draws) << "drawn only on effect days";
    clock_window->hide();
  }
}

TEST_F(PressTest, PressAppliesTheTopMostRule) {
  form1->mnuonfront->setChecked(false);
  form1->Image1MouseDown(TMouseButton::mbLeft, ssLeft, 4, 4);
  EXPECT_FALSE(ws::IsTopMost(form1.get()));
  form1->Image1MouseUp(TMouseButton::mbLeft, 0, 4, 4);
  form1->mnuonfront->setChecked(true);
  form1->Image1MouseDown(TMouseButton::mbLeft, ssLeft, 4, 4);
  EXPECT_TRUE(ws::IsTopMost(form1.get()));
}

}  // namespace
