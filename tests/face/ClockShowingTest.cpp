// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QImage>
#include <vector>

#include "TestSupport.h"
#include "core/SharedState.h"
#include "face/ClockShowing.h"
#include "face/Sprites.h"
#include "platform/Canvas.h"
#include "platform/Clock.h"
#include "support/ScriptedRandom.h"
#include "support/SettableClock.h"

namespace {

// What a showing of the clock window sets up, and how its sprites move; the
// window's tests check that it shows what its showing sets up.
class ClockShowingTest : public ::testing::Test {
 protected:
  void SetUp() override { clock.Set(2024, 5, 3, 10, 8, 30); }

  // Begins the showing of a window of the state's radius.
  void Begin() {
    const int a = state.tokei_size;
    showing.Begin(state, clock.Now(), random, a, QSize(2 * a, 2 * a));
  }
  // One analog frame's sprites, drawn onto a picture of the window's size.
  void DrawSprites() {
    const int a = state.tokei_size;
    QImage picture(2 * a, 2 * a, QImage::Format_RGB32);
    picture.fill(Qt::white);
    Canvas canvas(picture);
    showing.DrawSprites(canvas, state, a, 2 * a, 1.0);
  }
  void PushColour(int blue, int green, int red) {
    random.Push(blue);
    random.Push(green);
    random.Push(red);
  }

  SharedState state;
  SettableClock clock;
  ScriptedRandom random;
  ClockShowing showing;
};

TEST_F(ClockShowingTest, EachShowingDrawsANewNameColourAndSetsTheTarget) {
  state.alarms[0].time = 45678.75;
  PushColour(0x12, 0x34, 0x56);
  Begin();
  EXPECT_EQ(showing.text_color, RGBColor(0x56, 0x34, 0x12));
  EXPECT_EQ(showing.countdown_target, 45678.75);
  EXPECT_EQ(random.draws, 3);
  EXPECT_FALSE(showing.sprite_pace);
  EXPECT_EQ(showing.sprite_count, 0);
  EXPECT_EQ(showing.face_geometry.ban_inset, 13);

  // The next showing, of a smaller window.
  state.tokei_size = 150;
  state.alarms[0].time = 45679.25;
  PushColour(1, 2, 3);
  Begin();
  EXPECT_EQ(showing.text_color, RGBColor(3, 2, 1));
  EXPECT_EQ(showing.countdown_target, 45679.25);
  // The dial's inset at radius 150: T(12 x 150 / 180) = T(10).
  EXPECT_EQ(showing.face_geometry.ban_inset, 10);
}

TEST_F(ClockShowingTest, CountdownPreviewTargetsThreeHoursFortyFiveAheadWithoutSprites) {
  state.showing.countdown_preview = true;
  state.showing.alarm_shown = true;  // a preview sets up no balls even so
  state.showing.show_effect = true;
  Begin();
  EXPECT_DOUBLE_EQ(showing.countdown_target,
                   AddSeconds(TimeOfDay(clock.Now()), 3 * 3600 + 45 * 60 + 50));
  EXPECT_EQ(random.draws, 3);
  EXPECT_EQ(showing.sprite_count, 0);
  EXPECT_TRUE(showing.balls.empty());
  EXPECT_FALSE(showing.sprite_pace);
  // The opening's analog frame runs the ball layer with no balls set up.
  EXPECT_NO_THROW(DrawSprites());
}

TEST_F(ClockShowingTest, AFiringSlotSetsUpBallsThatAlternateRedAndBlue) {
  struct Case {
    int a, count;
  };
  for (const Case& c : {Case{100, 4}, Case{150, 5}, Case{200, 6}, Case{300, 8}}) {
    SCOPED_TRACE(testing::Message() << "a=" << c.a);
    state.tokei_size = c.a;
    state.showing.alarm_shown = true;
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
    showing = ClockShowing{};
    showing.spin_step = 42;
    Begin();
    EXPECT_EQ(showing.sprite_count, c.count);
    ASSERT_EQ(static_cast<int>(showing.balls.size()), c.count + 1);
    EXPECT_EQ(showing.spin_step, 1);
    EXPECT_TRUE(showing.sprite_pace);
    EXPECT_EQ(random.draws, 3 + 6 * c.count);
    const int offset = 3 * c.a / 10;  // 0.15 of the width
    for (int i = 1; i <= c.count; ++i) {
      SCOPED_TRACE(testing::Message() << "ball " << i);
      const Tball& b = showing.balls[static_cast<std::size_t>(i)];
      EXPECT_EQ(b.image, i % 2 == 1 ? 2 : 1);
      EXPECT_EQ(b.x, 7 * i + offset);
      EXPECT_EQ(b.y, 11 * i + offset);
      const int dx = 8 + i % 3, dy = 8 + (i + 1) % 3;
      EXPECT_EQ(b.dx, i % 2 == 0 ? -dx : dx);
      EXPECT_EQ(b.dy, (i / 2) % 2 == 0 ? -dy : dy);
    }
  }
}

TEST_F(ClockShowingTest, StarEffectsFollowTheirDraws) {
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
    state.showing.show_effect = true;
    showing = ClockShowing{};
    Begin();
    EXPECT_TRUE(random.queue.empty()) << "draws left over";
    EXPECT_EQ(random.draws, 3 + static_cast<int>(c.draws.size()));
    EXPECT_EQ(showing.sprite_count, c.count);
    EXPECT_TRUE(showing.sprite_pace);
    for (std::size_t i = 0; i < c.stars.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "star " << i + 1);
      const Tstar& s = showing.stars[i + 1];
      EXPECT_EQ(s.kind, c.stars[i].kind);
      EXPECT_EQ(s.x, c.stars[i].x);
      EXPECT_EQ(s.y, c.stars[i].y);
      EXPECT_EQ(s.dx, c.stars[i].dx);
      EXPECT_EQ(s.dy, c.stars[i].dy);
    }
    for (std::size_t i = 0; i < c.angles.size(); ++i) {
      EXPECT_EQ(showing.stars[i + 1].kind, 1);
      EXPECT_DOUBLE_EQ(showing.stars[i + 1].angle, c.angles[i]) << "star " << i + 1;
    }
  }
}

TEST_F(ClockShowingTest, ChainStarsKeepTheirTrailingPlacesAsTheyMove) {
  PushColour(0, 0, 0);
  for (int v : {2, 0, 3, 100, 50}) random.Push(v);
  state.showing.show_effect = true;
  Begin();
  DrawSprites();  // the opening's frame is the first step
  DrawSprites();
  EXPECT_EQ(showing.stars[1].x, 112);
  EXPECT_EQ(showing.stars[1].y, 62);
  EXPECT_EQ(showing.stars[2].x, 112 - 27);
  EXPECT_EQ(showing.stars[2].y, 62 - 27);
  EXPECT_EQ(showing.stars[3].x, 112 - 27 - 22);
  EXPECT_EQ(showing.stars[3].y, 62 - 27 - 22);
}

TEST_F(ClockShowingTest, TheStarLayerNeverGoesBeyondFiveStars) {
  showing.sprite_count = 8;  // a ball count left by a firing slot
  for (std::size_t i = 1; i <= 5; ++i) showing.stars[i] = Tstar{1, 0, 0, 0, 0, 0.0};
  state.showing.show_effect = true;
  state.showing.alarm_shown = false;
  EXPECT_NO_THROW(DrawSprites());
  for (std::size_t i = 1; i <= 5; ++i) EXPECT_DOUBLE_EQ(showing.stars[i].angle, kPi / 30);
}

TEST_F(ClockShowingTest, TheBallLayerMovesOnlyTheBallsSetUp) {
  state.showing.alarm_shown = true;
  showing.sprite_count = 6;
  showing.balls = {Tball{}, Tball{100, 100, 8, 8, 2}, Tball{200, 100, -8, 8, 1}};
  DrawSprites();
  ASSERT_EQ(showing.balls.size(), 3u);
  EXPECT_EQ(showing.balls[1].x, 108);
  EXPECT_EQ(showing.balls[2].x, 192);
}

}  // namespace
