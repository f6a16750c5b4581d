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
#include "face/CountdownFace.h"
#include "face/Sprites.h"
#include "face/TForm2.h"
#include "platform/Application.h"
#include "platform/Canvas.h"
#include "platform/Clock.h"
#include "platform/WindowServices.h"
#include "support/ScriptedRandom.h"
#include "support/SettableClock.h"

namespace {

class TForm2Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ws::OverrideScreenSize({1024, 768});
    clock.Set(2024, 5, 3, 10, 8, 30);
  }
  void TearDown() override {
    form.reset();
    ws::OverrideScreenSize({});
  }

  // The tick is driven by hand, so no frame is drawn behind a test's back.
  TForm2& Make() {
    form = std::make_unique<TForm2>(state, clock, random);
    form->Timer1->stop();
    form->auto_tick = false;
    return *form;
  }

  // Shows the window and lets the event loop deliver the expose that starts
  // the opening.
  void ShowAndOpen() {
    form->opening_radii.clear();
    form->show();
    for (int i = 0; i < 100 && form->opening_radii.empty(); ++i) {
      QCoreApplication::processEvents();
    }
    ASSERT_FALSE(form->opening_radii.empty()) << "the opening did not run";
  }

  void PushColour(int blue, int green, int red) {
    random.Push(blue);
    random.Push(green);
    random.Push(red);
  }

  // The frames a window of the set radius must show, drawn from what the
  // test knows: the radius, the name colour it scripted, the clock's time.
  // The drawing itself is pinned pixel by pixel by the face tests.
  QImage AnalogReference(TColor name) const {
    const int side = 2 * state.tokei_size;
    QImage img(side, side, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
      Canvas canvas(img);
      ClockFaceInputs in;
      in.text_color = name;
      DrawClockFace(canvas, state, in, clock.Now());
    }
    return img;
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

  SharedState state;
  SettableClock clock;
  ScriptedRandom random;
  std::unique_ptr<TForm2> form;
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
    ws::OverrideScreenSize(c.screen);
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
  ws::OverrideMonitors({{0, 0, 1024, 768}, {1024, 0, 1024, 768}});
  QWidget button;
  ws::SetScreenAnchor(&button);
  state.tokei_size = 200;
  Make();
  button.setGeometry(1500, 60, 47, 47);
  form->show();
  EXPECT_EQ(form->geometry(), QRect(1336, 184, 400, 400));
  form->hide();
  button.setGeometry(1000, 60, 47, 47);  // mostly on the left monitor
  form->show();
  EXPECT_EQ(form->geometry(), QRect(312, 184, 400, 400));
  ws::SetScreenAnchor(nullptr);
}

TEST_F(TForm2Test, OpeningGrowsTheDiscFromTheCentreToTheFullWindow) {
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
      // Smaller than the starting disc: straight to the full window.
      {8, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "a=" << c.a);
    state.tokei_size = c.a;
    Make();
    std::vector<QRegion> masks;
    form->on_opening_step = [&](int) { masks.push_back(form->mask()); };
    ShowAndOpen();
    const std::vector<int>& radii = form->opening_radii;
    ASSERT_EQ(static_cast<int>(radii.size()), c.steps + 1);
    for (int k = 0; k < c.steps; ++k) {
      EXPECT_EQ(radii[static_cast<std::size_t>(k)], c.first + k * c.step) << "step " << k;
      EXPECT_LT(radii[static_cast<std::size_t>(k)], c.a);
      EXPECT_EQ(masks[static_cast<std::size_t>(k)], Disc(c.a, radii[static_cast<std::size_t>(k)]));
    }
    EXPECT_EQ(radii.back(), c.a);
    EXPECT_EQ(form->mask(), ws::EllipticRegion(0, 0, 2 * c.a, 2 * c.a));
  }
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
  form->on_opening_step = [&](int) {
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
  state.show_countdown = true;
  Make();
  // The name colour of this showing: blue 0x12, green 0x34, red 0x56.
  PushColour(0x12, 0x34, 0x56);
  const TColor name = RGBColor(0x56, 0x34, 0x12);
  form->show();
  // Until the opening has run, ticks leave the window alone.
  form->Timer1Timer();
  EXPECT_TRUE(form->LastFrame().isNull());
  ShowAndOpen();
  EXPECT_EQ(form->LastFrame().size(), QSize(400, 400));
  EXPECT_EQ(form->LastFrame(), AnalogReference(name));

  // The countdown to 10:20 at 10:08:30, its turning pattern at the first
  // step of the showing.
  form->Timer1Timer();
  const QImage countdown = CountdownReference(EncodeTime(10, 20, 0), 1);
  EXPECT_EQ(form->LastFrame(), countdown);
  EXPECT_NE(countdown, AnalogReference(name));

  state.show_countdown = false;
  clock.AdvanceMs(1000);
  form->Timer1Timer();
  EXPECT_EQ(form->LastFrame(), AnalogReference(name));

  // Hidden: the tick draws nothing.
  form->hide();
  clock.AdvanceMs(5000);
  const QImage before = form->LastFrame();
  form->Timer1Timer();
  EXPECT_EQ(form->LastFrame(), before);
}

TEST_F(TForm2Test, EachShowingDrawsANewNameColourAndSetsTheTarget) {
  state.alarms[0].time = 45678.75;
  Make();
  PushColour(0x12, 0x34, 0x56);
  form->show();
  EXPECT_EQ(form->text_color, RGBColor(0x56, 0x34, 0x12));
  EXPECT_EQ(form->countdown_target, 45678.75);
  EXPECT_EQ(random.draws, 3);
  EXPECT_EQ(form->Timer1->interval(), 200);
  EXPECT_EQ(form->sprite_count, 0);
  EXPECT_EQ(form->face_geometry.ban_inset, 13);
}

TEST_F(TForm2Test, CountdownPreviewTargetsThreeHoursFortyFiveAheadWithoutSprites) {
  state.countdown_preview = true;
  state.alarm_shown = true;  // a preview sets up no balls even so
  state.show_effect = true;
  Make();
  form->show();
  EXPECT_DOUBLE_EQ(form->countdown_target,
                   AddSeconds(TimeOfDay(clock.Now()), 3 * 3600 + 45 * 60 + 50));
  EXPECT_EQ(random.draws, 3);
  EXPECT_EQ(form->sprite_count, 0);
  EXPECT_TRUE(form->balls.empty());
  EXPECT_EQ(form->Timer1->interval(), 200);
  // The opening's analog frame runs the ball layer with no balls set up.
  ShowAndOpen();
  EXPECT_FALSE(form->LastFrame().isNull());
}

TEST_F(TForm2Test, TheTickRunsOnlyWhileTheWindowShows) {
  form = std::make_unique<TForm2>(state, clock, random);
  EXPECT_FALSE(form->Timer1->isActive()) << "hidden from the start: no wake-up";
  state.alarm_shown = true;
  form->show();
  EXPECT_TRUE(form->Timer1->isActive());
  EXPECT_EQ(form->Timer1->interval(), 100);
  form->hide();
  EXPECT_FALSE(form->Timer1->isActive());
  state.alarm_shown = false;
  form->show();
  EXPECT_TRUE(form->Timer1->isActive());
  EXPECT_EQ(form->Timer1->interval(), 200);
  form->hide();
  EXPECT_FALSE(form->Timer1->isActive());
}

TEST_F(TForm2Test, HidingRestoresTheTickClearsTheEffectAndAppliesTheButtonRule) {
  state.show_effect = true;
  Make();
  int rule_calls = 0;
  form->apply_button_topmost_rule = [&] { ++rule_calls; };
  form->show();
  EXPECT_EQ(form->Timer1->interval(), 100);
  form->hide();
  EXPECT_FALSE(state.show_effect);
  EXPECT_EQ(form->Timer1->interval(), 200);
  EXPECT_EQ(rule_calls, 1);
}

TEST_F(TForm2Test, ResizingAVisibleWindowRunsTheShowingAgain) {
  state.alarm_shown = true;
  Make();
  ShowAndOpen();
  const int draws = random.draws;
  EXPECT_EQ(draws, 3 + 6 * 6);

  state.tokei_size = 150;
  PushColour(1, 2, 3);
  form->resize(300, 300);
  EXPECT_EQ(form->geometry(), QRect(362, 234, 300, 300));
  EXPECT_EQ(form->mask(), Disc(150, 10));
  EXPECT_EQ(form->text_color, RGBColor(3, 2, 1));
  // The dial's inset at radius 150: T(12 x 150 / 180) = T(10).
  EXPECT_EQ(form->face_geometry.ban_inset, 10);
  EXPECT_EQ(form->sprite_count, 5);
  EXPECT_EQ(random.draws, draws + 3 + 5 * 6);

  // A hidden window's resize waits for its next showing, which runs the
  // showing once.
  form->hide();
  state.alarm_shown = false;
  state.tokei_size = 200;
  const int hidden_draws = random.draws;
  form->resize(400, 400);
  EXPECT_EQ(random.draws, hidden_draws);
  form->show();
  EXPECT_EQ(random.draws, hidden_draws + 3);
  EXPECT_EQ(form->geometry(), QRect(312, 184, 400, 400));
}

// ---- balls ------------------------------------------------------------------

TEST_F(TForm2Test, AFiringSlotSetsUpBallsThatAlternateRedAndBlue) {
  struct Case {
    int a, count;
  };
  for (const Case& c : {Case{100, 4}, Case{200, 6}, Case{300, 8}}) {
    SCOPED_TRACE(testing::Message() << "a=" << c.a);
    state.tokei_size = c.a;
    state.alarm_shown = true;
    random.queue.clear();
    random.draws = 0;
    PushColour(0, 0, 0);
    for (int i = 1; i <= c.count; ++i) {
      random.Push(7 * i);        // x
      random.Push(11 * i);       // y
      random.Push(i);            // dx - 8
      random.Push(i + 1);        // dy - 8
      random.Push(i % 2);        // 0: dx turns negative
      random.Push((i / 2) % 2);  // 0: dy turns negative
    }
    Make();
    form->spin_step = 42;
    form->show();
    EXPECT_EQ(form->sprite_count, c.count);
    ASSERT_EQ(static_cast<int>(form->balls.size()), c.count + 1);
    EXPECT_EQ(form->spin_step, 1);
    EXPECT_EQ(form->Timer1->interval(), 100);
    EXPECT_EQ(random.draws, 3 + 6 * c.count);
    const int offset = 3 * c.a / 10;  // 0.15 of the width
    for (int i = 1; i <= c.count; ++i) {
      SCOPED_TRACE(testing::Message() << "ball " << i);
      const Tball& b = form->balls[static_cast<std::size_t>(i)];
      EXPECT_EQ(b.image, i % 2 == 1 ? 2 : 1);
      EXPECT_EQ(b.x, 7 * i + offset);
      EXPECT_EQ(b.y, 11 * i + offset);
      const int dx = 8 + i % 3, dy = 8 + (i + 1) % 3;
      EXPECT_EQ(b.dx, i % 2 == 0 ? -dx : dx);
      EXPECT_EQ(b.dy, (i / 2) % 2 == 0 ? -dy : dy);
    }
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
  state.alarm_shown = true;
  state.show_countdown = true;
  Make();
  ShowAndOpen();
  // The opening's frame moved every ball once.
  const BallArray after_opening = form->balls;
  form->Timer1Timer();
  form->Timer1Timer();
  EXPECT_EQ(form->spin_step, 3);
  for (std::size_t i = 1; i < after_opening.size(); ++i) {
    EXPECT_EQ(form->balls[i].x, after_opening[i].x);
    EXPECT_EQ(form->balls[i].y, after_opening[i].y);
  }
  state.show_countdown = false;
  form->Timer1Timer();
  for (std::size_t i = 1; i < after_opening.size(); ++i) {
    EXPECT_EQ(form->balls[i].x, after_opening[i].x + after_opening[i].dx) << "ball " << i;
  }
}

// ---- star effects -----------------------------------------------------------

TEST_F(TForm2Test, StarEffectsFollowTheirDraws) {
  struct Star {
    int kind, x, y, dx, dy;
  };
  struct Case {
    const char* name;
    std::vector<int> draws;  // after the three colour draws
    int count;
    std::vector<Star> stars;  // entries 1..count
    std::vector<double> angles;
  };
  const Case cases[] = {
      {"one falling star", {0, 3, 123, 45, 1}, 1, {{0, 123, 45, -8, 8}}, {}},
      {"no star at all", {0, 0, 0}, 0, {}, {}},
      {"two falling stars",
       {0, 0, 2, 10, 20, 0, 390, 199, 1},
       2,
       {{0, 10, 20, 8, 8}, {0, 390, 199, -8, 8}},
       {}},
      {"ring of four", {1, 0, 4}, 4, {}, {kPi / 2, kPi, 3 * kPi / 2, 2 * kPi}},
      {"ring of one", {1, 2}, 1, {}, {2 * kPi}},
      // A chain heads towards the middle; its followers trail up and back.
      {"chain to the right",
       {2, 0, 3, 100, 50},
       3,
       {{2, 100, 50, 6, 6}, {2, 73, 23, 6, 6}, {2, 51, 1, 6, 6}},
       {}},
      {"chain to the left",
       {2, 0, 2, 300, 10},
       3,
       {{2, 300, 10, -6, 6}, {2, 327, -17, -6, 6}, {2, 349, -39, -6, 6}},
       {}},
      // A single chain star is a falling star.
      {"chain of one falls", {2, 4, 77, 88, 0}, 1, {{0, 77, 88, 8, 8}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    random.queue.clear();
    random.draws = 0;
    PushColour(0, 0, 0);
    for (int v : c.draws) random.Push(v);
    state.show_effect = true;
    Make();
    form->show();
    EXPECT_TRUE(random.queue.empty()) << "draws left over";
    EXPECT_EQ(random.draws, 3 + static_cast<int>(c.draws.size()));
    EXPECT_EQ(form->sprite_count, c.count);
    EXPECT_EQ(form->Timer1->interval(), 100);
    for (std::size_t i = 0; i < c.stars.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "star " << i + 1);
      const Tstar& s = form->stars[i + 1];
      EXPECT_EQ(s.kind, c.stars[i].kind);
      EXPECT_EQ(s.x, c.stars[i].x);
      EXPECT_EQ(s.y, c.stars[i].y);
      EXPECT_EQ(s.dx, c.stars[i].dx);
      EXPECT_EQ(s.dy, c.stars[i].dy);
    }
    for (std::size_t i = 0; i < c.angles.size(); ++i) {
      EXPECT_EQ(form->stars[i + 1].kind, 1);
      EXPECT_DOUBLE_EQ(form->stars[i + 1].angle, c.angles[i]) << "star " << i + 1;
    }
    form->hide();
    form.reset();
  }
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

TEST_F(TForm2Test, ChainStarsKeepTheirTrailingPlacesAsTheyMove) {
  PushColour(0, 0, 0);
  for (int v : {2, 0, 3, 100, 50}) random.Push(v);
  state.show_effect = true;
  Make();
  ShowAndOpen();  // the opening's frame is the first step
  form->Timer1Timer();
  EXPECT_EQ(form->stars[1].x, 112);
  EXPECT_EQ(form->stars[1].y, 62);
  EXPECT_EQ(form->stars[2].x, 112 - 27);
  EXPECT_EQ(form->stars[2].y, 62 - 27);
  EXPECT_EQ(form->stars[3].x, 112 - 27 - 22);
  EXPECT_EQ(form->stars[3].y, 62 - 27 - 22);
}

TEST_F(TForm2Test, TheStarLayerNeverGoesBeyondFiveStars) {
  Make();
  form->sprite_count = 8;  // a ball count left by a firing slot
  for (std::size_t i = 1; i <= 5; ++i) form->stars[i] = Tstar{1, 0, 0, 0, 0, 0.0};
  state.show_effect = true;
  state.alarm_shown = false;
  QImage picture(400, 400, QImage::Format_RGB32);
  picture.fill(Qt::white);
  {
    Canvas canvas(picture);
    EXPECT_NO_THROW(form->DrawSpriteLayer(canvas));
  }
  for (std::size_t i = 1; i <= 5; ++i) EXPECT_DOUBLE_EQ(form->stars[i].angle, kPi / 30);
}

TEST_F(TForm2Test, TheBallLayerMovesOnlyTheBallsSetUp) {
  Make();
  state.alarm_shown = true;
  form->sprite_count = 6;
  form->balls = {Tball{}, Tball{100, 100, 8, 8, 2}, Tball{200, 100, -8, 8, 1}};
  QImage picture(400, 400, QImage::Format_RGB32);
  picture.fill(Qt::white);
  {
    Canvas canvas(picture);
    form->DrawSpriteLayer(canvas);
  }
  ASSERT_EQ(form->balls.size(), 3u);
  EXPECT_EQ(form->balls[1].x, 108);
  EXPECT_EQ(form->balls[2].x, 192);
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
