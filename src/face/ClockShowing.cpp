// SPDX-License-Identifier: GPL-3.0-or-later
#include "face/ClockShowing.h"

#include <algorithm>

#include "core/SharedState.h"
#include "platform/Canvas.h"
#include "platform/Random.h"

namespace {

// The countdown preview counts down from this many seconds.
constexpr int kPreviewSeconds = 3 * 3600 + 45 * 60 + 50;

}  // namespace

void ClockShowing::Begin(const SharedState& state, TDateTime now, Random& random, int a,
                         QSize window) {
  const int blue = random.Next(256);
  const int green = random.Next(256);
  const int red = random.Next(256);
  text_color = RGBColor(red, green, blue);
  PrepareFaceGeometry(face_geometry, a, state.facepic);
  sprite_pace = false;

  if (state.showing.countdown_preview) {
    countdown_target = AddSeconds(TimeOfDay(now), kPreviewSeconds);
    return;
  }
  countdown_target = state.alarms[0].time;

  if (state.showing.alarm_shown) {
    sprite_pace = true;
    sprite_count = std::max(0, a) * 2 / 100 + 2;  // the window's side / 100 + 2
    spin_step = 1;
    balls.resize(static_cast<std::size_t>(sprite_count) + 1);
    for (int i = 1; i <= sprite_count; ++i) {
      StartBall(balls[static_cast<std::size_t>(i)], i, window.width(), random);
    }
  } else if (state.showing.show_effect) {
    const int effect = random.Next(3);
    const int many = random.Next(5);
    sprite_count = many >= 1 ? 1 : random.Next(5);
    if (effect == 1) {
      StartStarRing(stars, sprite_count);
    } else if (effect == 2 && sprite_count > 1) {
      StartStarChain(stars, sprite_count, window.width(), window.height(), random);
    } else {
      StartFallingStars(stars, sprite_count, window.width(), window.height(), random);
    }
    // Also with no star at all: the tick stays fast until the window hides.
    sprite_pace = true;
  }
}

void ClockShowing::DrawSprites(Canvas& canvas, const SharedState& state, int a, int width,
                               double scale) {
  if (state.showing.alarm_shown) {
    // Only balls some showing has set up: a countdown preview opens with the
    // analog face without setting up any.
    const int n = std::min(sprite_count, static_cast<std::int32_t>(balls.size()) - 1);
    for (int i = 1; i <= n; ++i) {
      Tball& ball = balls[static_cast<std::size_t>(i)];
      MoveBall(ball, a, face_geometry.ban_inset);
      DrawBall(canvas, ball, scale);
    }
  }
  if (state.showing.show_effect) {
    // A firing alarm can leave a ball count here; the star table has five.
    const int n = std::min(sprite_count, static_cast<std::int32_t>(kStarEntries));
    for (int i = 1; i <= n; ++i) {
      Tstar& star = stars.at(static_cast<std::size_t>(i));
      switch (star.kind) {
        case 0:
          StepFallingStar(canvas, star, width, scale);
          break;
        case 1:
          StepRingStar(canvas, star, a, scale);
          break;
        case 2:
          StepChainStar(canvas, star, i, width, scale);
          break;
        default:
          break;
      }
    }
  }
}
