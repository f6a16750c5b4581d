// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <numbers>
#include <stdexcept>

#include "TestSupport.h"
#include "core/SharedState.h"
#include "face/ClockFace.h"
#include "face/ClockShowing.h"
#include "face/CountdownFace.h"
#include "face/Sprites.h"
#include "face/TForm2.h"
#include "platform/Canvas.h"
#include "platform/Clock.h"
#include "platform/ExceptionHook.h"
#include "platform/WindowServices.h"
#include "support/ClockWindowProbe.h"
#include "support/ScriptedRandom.h"
#include "support/SettableClock.h"
#include "support/TestScreens.h"

namespace {

class TForm2Test : public ::testing::Test {
 protected:
  void SetUp() override {
    screens.SetSize({1024, 768});
    clock.Set(2024, 5, 3, 10, 8, 30);
  }
  void TearDown() override {
    form.reset();
  }

  TForm2& Make() {
    form = std::make_unique<TForm2>(state, clock, random, screens);
    watch = new DiscWatch(*form);
    return *form;
  }

  // Shows the window and stops its tick: the tick is driven by hand, so no
  // frame is drawn behind a test's back.
  void Show() {
    form->show();
    RedrawTick(*form).stop();
  }
  // Shows the window and lets the event loop deliver the expose that starts
  // the opening.
  void ShowAndOpen() {
    watch->Clear();
    Show();
    ASSERT_TRUE(AwaitFullDisc(*form, state.tokei_size)) << "the opening did not run";
  }
  int TickMs() { return RedrawTick(*form).interval(); }

  void PushColour(int blue, int green, int red) {
    random.Push(blue);
    random.Push(green);
    random.Push(red);
  }

  // The showing the window sets up at its next showing, begun from what the
  // test has scripted so far (on a copy of the draws: the window's are left
  // alone). The setting up itself is pinned by the showing's tests.
  ClockShowing NextShowing(const ClockShowing& before = {}) const {
    ScriptedRandom draws = random;
    ClockShowing showing = before;
    const int a = state.tokei_size;
    showing.Begin(state, clock.Now(), draws, a, QSize(2 * a, 2 * a));
    return showing;
  }

  // The frames a window of the set radius must show, drawn from what the
  // test knows: the radius, the name colour it scripted, the clock's time,
  // and the sprites of one frame of the given showing (which move).
  // The drawing itself is pinned pixel by pixel by the face tests.
  QImage AnalogReference(TColor name, ClockShowing* sprites = nullptr) const {
    const int a = state.tokei_size;
    QImage img(2 * a, 2 * a, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
      Canvas canvas(img);
      ClockFaceInputs in;
      in.text_color = name;
      if (sprites) {
        in.sprites = [&](Canvas& c) { sprites->DrawSprites(c, state, a, 2 * a, 1.0); };
      }
      DrawClockFace(canvas, state, in, clock.Now());
    }
    return img;
  }
  QImage AnalogReference(ClockShowing& showing) const {
    return AnalogReference(showing.text_color, &showing);
  }
  QImage CountdownReference(TDateTime target, std::uint16_t spin) const {
    const int side = 2 * state.tokei_size;
    QImage img(side, side, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
      Canvas canvas(img);
      FaceGeometry g;
      PrepareFaceGeometry(g, state.tokei_size, state.facepic);
      DrawCountdownFace(canvas, state, g, target, clock.Now(), spin);
    }
    return img;
  }
  // What the window shows before any frame was drawn: its background.
  QImage Blank() const {
    QImage img(2 * state.tokei_size, 2 * state.tokei_size, QImage::Format_RGB32);
    img.fill(ToQColor(clBackground));
    return img;
  }

  SharedState state;
  SettableClock clock;
  TestScreens screens;
  ScriptedRandom random;
  std::unique_ptr<TForm2> form;
  DiscWatch* watch = nullptr;  // the window's own
};

QRegion Disc(int a, int r) { return ws::EllipticRegion(a - r, a - r, a + r, a + r); }

// ---- showing, size and place ------------------------------------------------

TEST_F(TForm2Test, ShowingCentresTheWindowAtTwiceTheRadius) {
  struct Case {
    int a;
    QSize screen;
    QRect expected;
  };
  const Case cases[] = {
      {200, {1024, 768}, {312, 184, 400, 400}},
      {100, {1024, 768}, {412, 284, 200, 200}},
      {300, {1920, 1080}, {660, 240, 600, 600}},
      // Larger than the screen: the window overhangs it evenly.
      {300, {800, 500}, {100, -50, 600, 600}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "a=" << c.a);
    screens.SetSize(c.screen);
    state.tokei_size = c.a;
    Make();
    form->show();
    EXPECT_EQ(form->geometry(), c.expected);
    // Before the opening the window is the small disc at the centre.
    EXPECT_EQ(form->mask(), Disc(c.a, 10));
    form.reset();
  }
}

TEST_F(TForm2Test, ShowingCentresTheWindowOnTheMonitorOfTheButton) {
  // Two monitors side by side; the window whose monitor is the screen (the
  // desktop button) stands on the right one, then on the left one.
  screens.monitors = {{0, 0, 1024, 768}, {1024, 0, 1024, 768}};
  QWidget button;
  screens.SetAnchor(&button);
  state.tokei_size = 200;
  Make();
  button.setGeometry(1500, 60, 47, 47);
  form->show();
  EXPECT_EQ(form->geometry(), QRect(1336, 184, 400, 400));
  form->hide();
  button.setGeometry(1000, 60, 47, 47);  // mostly on the left monitor
  form->show();
  EXPECT_EQ(form->geometry(), QRect(312, 184, 400, 400));
  screens.SetAnchor(nullptr);
}

TEST_F(TForm2Test, OpeningGrowsTheDiscFromTheCentreToTheFullWindow) {
  // Each disc of the opening is painted at once, with the window cut to it
  // (the ring it reveals is painted then).
  struct Case {
    int a, steps, first, step;
  };
  const Case cases[] = {
      {100, 44, 12, 2},
      {200, 47, 14, 4},
      {300, 48, 16, 6},
      // Below 50 the step would be 0; the opening still ends.
      {30, 19, 11, 1},
      {49, 38, 11, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "a=" << c.a);
    state.tokei_size = c.a;
    Make();
    ShowAndOpen();
    const std::vector<int>& radii = watch->radii;
    ASSERT_EQ(static_cast<int>(radii.size()), c.steps + 1);
    for (int k = 0; k < c.steps; ++k) {
      EXPECT_EQ(radii[static_cast<std::size_t>(k)], c.first + k * c.step) << "step " << k;
      EXPECT_LT(radii[static_cast<std::size_t>(k)], c.a);
      EXPECT_EQ(watch->shapes[static_cast<std::size_t>(k)],
                Disc(c.a, radii[static_cast<std::size_t>(k)]));
    }
    EXPECT_EQ(radii.back(), c.a);
    EXPECT_EQ(watch->shapes.back(), ws::EllipticRegion(0, 0, 2 * c.a, 2 * c.a));
    EXPECT_EQ(form->mask(), ws::EllipticRegion(0, 0, 2 * c.a, 2 * c.a));
  }
  // Smaller than the starting disc: straight to the full window, which
  // reveals nothing new to paint.
  state.tokei_size = 8;
  Make();
  ShowAndOpen();
  EXPECT_TRUE(watch->radii.empty());
  EXPECT_EQ(form->mask(), ws::EllipticRegion(0, 0, 16, 16));
}

// Counts the mouse releases a widget is given.
class ReleaseCounter : public QObject {
 public:
  int releases = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease) ++releases;
    return QObject::eventFilter(watched, event);
  }
};

// The opening runs to its end without handling any event: a release that
// comes while the disc grows (the user lets go of the button at once) is
// handled after the last disc, never between two.
TEST_F(TForm2Test, AReleaseDuringTheOpeningIsHandledAfterIt) {
  state.tokei_size = 100;
  Make();
  QWidget button;
  ReleaseCounter counter;
  button.installEventFilter(&counter);
  std::vector<int> handled_at_step;
  watch->on_disc = [&](int) {
    if (handled_at_step.empty())
      QCoreApplication::postEvent(
          &button, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1),
                                   Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    handled_at_step.push_back(counter.releases);
  };
  ShowAndOpen();
  ASSERT_GT(handled_at_step.size(), 2u);
  EXPECT_EQ(std::count(handled_at_step.begin(), handled_at_step.end(), 0),
            static_cast<long>(handled_at_step.size()))
      << "no release was handled during the opening";
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(counter.releases, 1) << "and it is handled after it";
}

TEST_F(TForm2Test, OpeningShowsTheAnalogFaceAndTicksChooseTheFace) {
  state.alarms[0].time = EncodeTime(10, 20, 0);
  state.showing.show_countdown = true;
  Make();
  // The name colour of this showing: blue 0x12, green 0x34, red 0x56.
  PushColour(0x12, 0x34, 0x56);
  const TColor name = RGBColor(0x56, 0x34, 0x12);
  Show();
  // Until the opening has run, ticks leave the window alone.
  form->Timer1Timer();
  EXPECT_EQ(ShownPicture(*form), Blank());
  ShowAndOpen();
  EXPECT_EQ(ShownPicture(*form).size(), QSize(400, 400));
  EXPECT_EQ(ShownPicture(*form), AnalogReference(name));

  // The countdown to 10:20 at 10:08:30, its turning pattern at the first
  // step of the showing.
  form->Timer1Timer();
  const QImage countdown = CountdownReference(EncodeTime(10, 20, 0), 1);
  EXPECT_EQ(ShownPicture(*form), countdown);
  EXPECT_NE(countdown, AnalogReference(name));

  state.showing.show_countdown = false;
  clock.AdvanceMs(1000);
  form->Timer1Timer();
  EXPECT_EQ(ShownPicture(*form), AnalogReference(name));

  // Hidden: the tick draws nothing.
  form->hide();
  clock.AdvanceMs(5000);
  const QImage before = ShownPicture(*form);
  form->Timer1Timer();
  EXPECT_EQ(ShownPicture(*form), before);
}

TEST_F(TForm2Test, EachShowingDrawsANewNameColourAndSetsTheTarget) {
  Make();
  struct Showing {
    int blue, green, red;
    TDateTime target;
  };
  // The countdown face turns one step a frame, from showing to showing.
  std::uint16_t spin = 1;
  for (const Showing& s : {Showing{0x12, 0x34, 0x56, EncodeTime(10, 20, 0)},
                           Showing{1, 2, 3, EncodeTime(11, 0, 0)}}) {
    SCOPED_TRACE(s.red);
    state.alarms[0].time = s.target;
    state.showing.show_countdown = false;
    PushColour(s.blue, s.green, s.red);
    const int draws = random.draws;
    ShowAndOpen();
    EXPECT_EQ(random.draws, draws + 3);
    EXPECT_EQ(TickMs(), 200);
    EXPECT_EQ(ShownPicture(*form), AnalogReference(RGBColor(s.red, s.green, s.blue)));
    state.showing.show_countdown = true;
    form->Timer1Timer();
    EXPECT_EQ(ShownPicture(*form), CountdownReference(s.target, spin++));
    form->hide();
  }
}

TEST_F(TForm2Test, CountdownPreviewTargetsThreeHoursFortyFiveAheadWithoutSprites) {
  state.showing.countdown_preview = true;
  state.showing.alarm_shown = true;  // a preview sets up no balls even so
  state.showing.show_effect = true;
  Make();
  PushColour(1, 2, 3);
  ShowAndOpen();
  EXPECT_EQ(random.draws, 3);
  EXPECT_EQ(TickMs(), 200);
  // The opening's analog frame runs the ball layer with no balls set up.
  EXPECT_EQ(ShownPicture(*form), AnalogReference(RGBColor(3, 2, 1)));
  form->Timer1Timer();
  EXPECT_EQ(ShownPicture(*form),
            CountdownReference(AddSeconds(TimeOfDay(clock.Now()), 3 * 3600 + 45 * 60 + 50), 1));
}

TEST_F(TForm2Test, TheTickRunsOnlyWhileTheWindowShows) {
  form = std::make_unique<TForm2>(state, clock, random, screens);
  QTimer& tick = RedrawTick(*form);
  EXPECT_FALSE(tick.isActive()) << "hidden from the start: no wake-up";
  state.showing.alarm_shown = true;
  form->show();
  EXPECT_TRUE(tick.isActive());
  EXPECT_EQ(tick.interval(), 100);
  form->hide();
  EXPECT_FALSE(tick.isActive());
  state.showing.alarm_shown = false;
  form->show();
  EXPECT_TRUE(tick.isActive());
  EXPECT_EQ(tick.interval(), 200);
  form->hide();
  EXPECT_FALSE(tick.isActive());
}

TEST_F(TForm2Test, HidingRestoresTheTickClearsTheEffectAndAppliesTheButtonRule) {
  state.showing.show_effect = true;
  Make();
  int rule_calls = 0;
  form->apply_button_topmost_rule = [&] { ++rule_calls; };
  Show();
  EXPECT_EQ(TickMs(), 100);
  form->hide();
  EXPECT_FALSE(state.showing.show_effect);
  EXPECT_EQ(TickMs(), 200);
  EXPECT_EQ(rule_calls, 1);
}

TEST_F(TForm2Test, ResizingAVisibleWindowRunsTheShowingAgain) {
  state.showing.alarm_shown = true;
  Make();
  ShowAndOpen();
  const int draws = random.draws;
  EXPECT_EQ(draws, 3 + 6 * 6);

  state.tokei_size = 150;
  PushColour(1, 2, 3);
  ClockShowing again = NextShowing();
  form->resize(300, 300);
  EXPECT_EQ(form->geometry(), QRect(362, 234, 300, 300));
  EXPECT_EQ(form->mask(), Disc(150, 10));
  // Five balls at radius 150, six draws each.
  EXPECT_EQ(random.draws, draws + 3 + 5 * 6);
  // The next frame: the face at radius 150 in the new colour, and the
  // showing's balls.
  form->Timer1Timer();
  EXPECT_EQ(ShownPicture(*form), AnalogReference(again));

  // A hidden window's resize waits for its next showing, which runs the
  // showing once.
  form->hide();
  state.showing.alarm_shown = false;
  state.tokei_size = 200;
  const int hidden_draws = random.draws;
  form->resize(400, 400);
  EXPECT_EQ(random.draws, hidden_draws);
  Show();
  EXPECT_EQ(random.draws, hidden_draws + 3);
  EXPECT_EQ(form->geometry(), QRect(312, 184, 400, 400));
}

// ---- balls and star effects -------------------------------------------------

// The window shows the sprites its showing set up, moving them with each
// analog frame, at the sprites' pace.
TEST_F(TForm2Test, EachShowingShowsTheSpritesItSetUp) {
  struct Case {
    const char* name;
    int a;
    bool balls;
    std::vector<int> draws;  // after the three colour draws
  };
  const Case cases[] = {
      {"balls", 100, true, {17, 23, 1, 2, 1, 0, 60, 40, 2, 0, 0, 1, 30, 90, 0, 1, 1, 1}},
      {"balls of a large clock", 300, true, {}},
      {"one falling star", 200, false, {0, 3, 123, 45, 1}},
      {"ring of four", 200, false, {1, 0, 4}},
      {"chain", 200, false, {2, 0, 3, 100, 50}},
      {"no star at all", 200, false, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state.tokei_size = c.a;
    state.showing.alarm_shown = c.balls;
    state.showing.show_effect = !c.balls;
    random.queue.clear();
    random.draws = 0;
    PushColour(0x40, 0x80, 0xC0);
    for (int v : c.draws) random.Push(v);
    Make();
    ClockShowing expected = NextShowing();
    ShowAndOpen();
    EXPECT_EQ(TickMs(), 100);
    EXPECT_EQ(ShownPicture(*form), AnalogReference(expected));
    if (expected.sprite_count > 0) {
      EXPECT_NE(ShownPicture(*form), AnalogReference(expected.text_color)) << "no sprite shows";
    }
    form->Timer1Timer();
    EXPECT_EQ(ShownPicture(*form), AnalogReference(expected));
    form.reset();
  }
}

TEST(MoveBallTest, WorkedBounces) {
  struct Case {
    Tball start;
    Tball expected;
  };
  const Case cases[] = {
      // Inside the circle: straight on.
      {{184, 184, 8, -8, 1}, {192, 176, 8, -8, 1}},
      // Centre at u = 172, v = 0: outside on x only.
      {{348, 184, 8, 0, 1}, {356, 184, -8, 0, 1}},
      // u = 150, v = 80: outside, but only x carries half of R^2.
      {{326, 256, 8, 8, 1}, {334, 264, -8, 8, 1}},
      // The top-left corner: both axes turn.
      {{60, 60, -8, -8, 2}, {52, 52, 8, 8, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "from (" << c.start.x << "," << c.start.y << ")");
    Tball b = c.start;
    MoveBall(b, 200, 13);
    EXPECT_EQ(b.x, c.expected.x);
    EXPECT_EQ(b.y, c.expected.y);
    EXPECT_EQ(b.dx, c.expected.dx);
    EXPECT_EQ(b.dy, c.expected.dy);
  }
}

TEST(MoveBallTest, ABallStartingBeyondTheRimJumpsBetweenTwoPlaces) {
  Tball b{60, 60, -8, -8, 2};
  const int expected[][2] = {{52, 52}, {60, 60}, {52, 52}, {60, 60}, {52, 52}};
  for (const auto& place : expected) {
    MoveBall(b, 200, 13);
    EXPECT_EQ(b.x, place[0]);
    EXPECT_EQ(b.y, place[1]);
  }
}


TEST_F(TForm2Test, BallsMoveOnlyWithAnalogFrames) {
  state.showing.alarm_shown = true;
  state.showing.show_countdown = true;
  state.alarms[0].time = EncodeTime(10, 20, 0);
  Make();
  ClockShowing expected = NextShowing();
  ShowAndOpen();
  // The opening's frame moved every ball once.
  const QImage opening = AnalogReference(expected);
  EXPECT_EQ(ShownPicture(*form), opening);
  form->Timer1Timer();
  EXPECT_EQ(ShownPicture(*form), CountdownReference(EncodeTime(10, 20, 0), 1));
  form->Timer1Timer();
  EXPECT_EQ(ShownPicture(*form), CountdownReference(EncodeTime(10, 20, 0), 2));
  // The balls are where the opening left them, one frame on.
  state.showing.show_countdown = false;
  form->Timer1Timer();
  const QImage next = AnalogReference(expected);
  EXPECT_NE(next, opening);
  EXPECT_EQ(ShownPicture(*form), next);
}


class SpriteCanvasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(SpritePicture(0).isNull()) << "the star picture is missing";
    picture = QImage(400, 400, QImage::Format_RGB32);
    picture.fill(QColor(0x20, 0xC0, 0x80));
  }
  // Whether any pixel changed, and whether all changes lie inside the box.
  void Changes(const QImage& before, QRect box, bool* any, bool* outside) const {
    *any = false;
    *outside = false;
    for (int y = 0; y < picture.height(); ++y) {
      for (int x = 0; x < picture.width(); ++x) {
        if (picture.pixel(x, y) == before.pixel(x, y)) continue;
        *any = true;
        if (!box.contains(x, y)) *outside = true;
      }
    }
  }
  QImage picture;
};

TEST_F(SpriteCanvasTest, FallingStarsAreDrawnUntilTheyLeaveTheWindow) {
  struct Case {
    Tstar start;
    bool drawn;
  };
  const Case cases[] = {
      {{0, 100, 100, 8, 8, 0}, true},  {{0, 392, 100, 8, 8, 0}, true},  // x = 400 is still on
      {{0, 393, 100, 8, 8, 0}, false},  // x = 401 has left on the right
      {{0, 7, 100, -8, 8, 0}, false},   // x = -1 has left on the left
      {{0, 100, -9, 8, 8, 0}, false},   // still above the window
      {{0, 100, 500, 8, 8, 0}, true},   // below: drawn, but off the picture
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "from (" << c.start.x << "," << c.start.y << ")");
    picture.fill(QColor(0x20, 0xC0, 0x80));
    const QImage before = picture;
    Tstar s = c.start;
    bool drawn;
    {
      Canvas canvas(picture);
      drawn = StepFallingStar(canvas, s, 400);
    }
    EXPECT_EQ(drawn, c.drawn);
    EXPECT_EQ(s.x, c.start.x + c.start.dx);
    EXPECT_EQ(s.y, c.start.y + c.start.dy);
    bool any, outside;
    Changes(before, QRect(s.x, s.y, 32, 32), &any, &outside);
    EXPECT_EQ(any, c.drawn && s.x < 400 && s.y < 400);
    EXPECT_FALSE(outside);
  }
}

TEST_F(SpriteCanvasTest, RingStarsTurnSixDegreesOnACircleOfHalfTheRadius) {
  const QImage before = picture;
  Tstar s{1, 0, 0, 0, 0, 0.0};
  {
    Canvas canvas(picture);
    StepRingStar(canvas, s, 200);
  }
  EXPECT_DOUBLE_EQ(s.angle, kPi / 30);
  EXPECT_EQ(s.x, 184 + 10);  // 100 sin 6 deg = 10.45
  EXPECT_EQ(s.y, 184 - 99);  // 100 cos 6 deg = 99.45
  bool any, outside;
  Changes(before, QRect(s.x, s.y, 32, 32), &any, &outside);
  EXPECT_TRUE(any);
  EXPECT_FALSE(outside);
  // Half of an odd radius is not rounded: a = 101 gives 50.5.
  Tstar t{1, 0, 0, 0, 0, kPi / 2 - kPi / 30};
  {
    Canvas canvas(picture);
    StepRingStar(canvas, t, 101);
  }
  EXPECT_EQ(t.x, 101 - 16 + 50);
  EXPECT_EQ(t.y, 101 - 16);
}

TEST_F(SpriteCanvasTest, ChainStarsShrinkAlongTheChainAndOnlyDarkenTheFace) {
  for (int i = 1; i <= 3; ++i) {
    SCOPED_TRACE(testing::Message() << "star " << i);
    picture.fill(QColor(0x20, 0xC0, 0x80));
    const QImage before = picture;
    Tstar s{2, 100, 100, -6, 6, 0};
    bool drawn;
    {
      Canvas canvas(picture);
      drawn = StepChainStar(canvas, s, i, 400);
    }
    EXPECT_TRUE(drawn);
    EXPECT_EQ(s.x, 94);
    EXPECT_EQ(s.y, 106);
    const int size = 32 - 5 * (i - 1);
    bool any, outside;
    Changes(before, QRect(94, 106, size, size), &any, &outside);
    EXPECT_TRUE(any);
    EXPECT_FALSE(outside);
    for (int y = 106; y < 106 + size; ++y) {
      for (int x = 94; x < 94 + size; ++x) {
        const QRgb now = picture.pixel(x, y), was = before.pixel(x, y);
        ASSERT_EQ(now & ~was & 0xFFFFFF, 0u) << "lighter at (" << x << "," << y << ")";
      }
    }
  }
  Tstar gone{2, 3, 50, -6, 6, 0};
  const QImage before = picture;
  {
    Canvas canvas(picture);
    EXPECT_FALSE(StepChainStar(canvas, gone, 1, 400));
  }
  EXPECT_EQ(picture, before);
}

// ---- the dial picture -------------------------------------------------------

// The picture is read once, when the program asks for it after its button
// shows or at the first showing, whichever comes first; not when the window
// is made.
TEST_F(TForm2Test, DialPictureIsReadOnceWhenFirstNeeded) {
  ScratchDir dir;
  const auto write_dial = [&](QColor colour) {
    QImage dial(3, 2, QImage::Format_RGB32);
    dial.fill(colour);
    ASSERT_TRUE(dial.save(dir.File("dial.bmp"), "BMP"));
  };
  const ExceptionHook saved = CurrentExceptionHook();
  int errors = 0;
  SetExceptionHook([&](std::exception_ptr) { ++errors; });

  state.facepath = dir.File("dial.bmp");
  write_dial(QColor(10, 20, 30));
  Make();
  write_dial(QColor(200, 100, 50));  // changed after the window was made
  ShowAndOpen();
  form->hide();
  write_dial(QColor(1, 2, 3));  // and again after the first showing
  ShowAndOpen();
  EXPECT_EQ(form->DialPicture().pixel(0, 0) & 0xFFFFFF, qRgb(200, 100, 50) & 0xFFFFFF);
  form->hide();

  // A picture that cannot be read is reported when it is read, once.
  dir.Write("dial.bmp", "BM this is no picture");
  Make();
  EXPECT_EQ(errors, 0);
  form->ReadDialPicture();
  EXPECT_EQ(errors, 1);
  ShowAndOpen();
  form->ReadDialPicture();
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(form->DialPicture().size(), QSize(1, 1));
  SetExceptionHook(saved);
}

TEST_F(TForm2Test, DialPictureComesFromTheFileWhenItCanBeRead) {
  ScratchDir dir;
  QImage dial(3, 2, QImage::Format_RGB32);
  dial.fill(QColor(10, 20, 30));
  ASSERT_TRUE(dial.save(dir.File("dial.bmp"), "BMP"));
  dir.Write("broken.bmp", "BM this is no picture");

  const ExceptionHook saved = CurrentExceptionHook();
  int errors = 0;
  SetExceptionHook([&](std::exception_ptr) { ++errors; });

  struct Case {
    QString path;
    QSize size;
    QRgb pixel;
    int errors;
  };
  const Case cases[] = {
      {QString(), {1, 1}, qRgb(255, 255, 255), 0},
      {dir.File("missing.bmp"), {1, 1}, qRgb(255, 255, 255), 0},
      {dir.File("dial.bmp"), {3, 2}, qRgb(10, 20, 30), 0},
      // Exists but cannot be read: the error hook hears of it, the white
      // pixel stays and the window is there all the same.
      {dir.File("broken.bmp"), {1, 1}, qRgb(255, 255, 255), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    errors = 0;
    state.facepath = c.path;
    Make();
    EXPECT_EQ(form->DialPicture().size(), c.size);
    EXPECT_EQ(form->DialPicture().pixel(0, 0) & 0xFFFFFF, c.pixel & 0xFFFFFF);
    EXPECT_EQ(errors, c.errors);
    EXPECT_EQ(form->size(), QSize(400, 400));
  }
  SetExceptionHook(saved);
}

}  // namespace
