// SPDX-License-Identifier: GPL-3.0-or-later
#include "face/Sprites.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

#include "Art.h"
#include "platform/Canvas.h"
#include "platform/Random.h"

namespace {

constexpr int kCell = 32;  // sprite cell size in pixels

int Count(int count) { return std::clamp(count, 0, kStarEntries); }

// Falling and chain stars that have left the window stay hidden; one that has
// only fallen below it is still drawn (it lands outside the picture anyway).
bool OffWindow(const Tstar& star, int width) { return star.x > width || star.x < 0 || star.y < 0; }

// A place of the sprites' own (logical) coordinates in the picture's pixels.
int Scaled(int v, double scale) { return static_cast<int>(std::lround(v * scale)); }

void DrawSprite(Canvas& canvas, int index, int x, int y, double scale) {
  const QImage& picture = SpritePicture(index, scale);
  if (!picture.isNull()) canvas.DrawMasked(Scaled(x, scale), Scaled(y, scale), picture);
}

}  // namespace

const QImage& SpritePicture(int index, double scale) {
  using Set = std::array<QImage, 3>;
  // The pictures of each cell size, drawn at its first use and kept.
  static std::map<int, Set> sets;
  static const QImage none;
  if (index < 0 || index >= 3) return none;
  const int cell = std::max(1, Scaled(kCell, scale));
  auto it = sets.find(cell);
  if (it == sets.end()) {
    it = sets.emplace(cell, Set{art::StarSprite(cell), art::BlueBallSprite(cell),
                                art::RedBallSprite(cell)})
             .first;
  }
  return it->second[static_cast<std::size_t>(index)];
}

void StartBall(Tball& ball, int i, int width, Random& random) {
  ball.image = (i % 2) + 1;
  ball.x = static_cast<std::int32_t>(std::trunc(random.Next(width / 2) + 0.15 * width));
  ball.y = static_cast<std::int32_t>(std::trunc(random.Next(width / 2) + 0.15 * width));
  ball.dx = random.Next(3) + 8;
  ball.dy = random.Next(3) + 8;
  if (random.Next(2) == 0) ball.dx = -ball.dx;
  if (random.Next(2) == 0) ball.dy = -ball.dy;
}

void MoveBall(Tball& ball, int a, int ban_inset) {
  ball.x += ball.dx;
  ball.y += ball.dy;
  const std::int64_t u = ball.x + kCell / 2 - a;
  const std::int64_t v = ball.y + kCell / 2 - a;
  const std::int64_t r = a - ban_inset - 20;
  if (u * u + v * v > r * r) {
    // Outside the circle at least one axis carries half of r squared, so the
    // ball always turns on one axis or both.
    if (u * u >= r * r / 2) ball.dx = -ball.dx;
    if (v * v >= r * r / 2) ball.dy = -ball.dy;
  }
}

void DrawBall(Canvas& canvas, const Tball& ball, double scale) {
  DrawSprite(canvas, ball.image, ball.x, ball.y, scale);
}

void StartFallingStars(StarTable& stars, int count, int width, int height, Random& random) {
  for (int i = 1; i <= Count(count); ++i) {
    Tstar& s = stars[static_cast<std::size_t>(i)];
    s.kind = 0;
    s.x = random.Next(width);
    s.y = random.Next(height / 2);
    s.dx = random.Next(2) == 0 ? 8 : -8;
    s.dy = 8;
  }
}

void StartStarRing(StarTable& stars, int count) {
  for (int i = 1; i <= Count(count); ++i) {
    Tstar& s = stars[static_cast<std::size_t>(i)];
    s.kind = 1;
    s.angle = 2 * std::numbers::pi * i / count;
  }
}

void StartStarChain(StarTable& stars, std::int32_t& sprite_count, int width, int height,
                    Random& random) {
  sprite_count = 3;
  Tstar& head = stars[1];
  head.kind = 2;
  head.x = random.Next(width);
  head.y = random.Next(height / 2);
  head.dy = 6;
  head.dx = head.x < width / 2 ? 6 : -6;
  // Each follower trails its predecessor by its own size, up and back.
  for (int i = 2; i <= 3; ++i) {
    const Tstar& ahead = stars[static_cast<std::size_t>(i - 1)];
    Tstar& s = stars[static_cast<std::size_t>(i)];
    const int size = kCell - 5 * (i - 1);
    s.kind = 2;
    s.x = ahead.x - (head.dx / 6) * size;
    s.y = ahead.y - size;
    s.dx = head.dx;
    s.dy = 6;
  }
}

bool StepFallingStar(Canvas& canvas, Tstar& star, int width, double scale) {
  star.x += star.dx;
  star.y += star.dy;
  if (OffWindow(star, width)) return false;
  DrawSprite(canvas, 0, star.x, star.y, scale);
  return true;
}

void StepRingStar(Canvas& canvas, Tstar& star, int a, double scale) {
  star.angle += std::numbers::pi / 30;
  const double half = a / 2.0;
  star.x = a - kCell / 2 + static_cast<std::int32_t>(std::trunc(std::sin(star.angle) * half));
  star.y = a - kCell / 2 - static_cast<std::int32_t>(std::trunc(std::cos(star.angle) * half));
  DrawSprite(canvas, 0, star.x, star.y, scale);
}

bool StepChainStar(Canvas& canvas, Tstar& star, int i, int width, double scale) {
  star.x += star.dx;
  star.y += star.dy;
  if (OffWindow(star, width)) return false;
  const QImage& picture = SpritePicture(0, scale);
  if (picture.isNull()) return true;
  QImage cell(picture.size(), QImage::Format_RGB32);
  cell.fill(Qt::white);
  {
    Canvas cell_canvas(cell);
    cell_canvas.DrawMasked(0, 0, picture);
  }
  const int size = kCell - 5 * (i - 1);
  canvas.StretchDrawAnd(Scaled(star.x, scale), Scaled(star.y, scale), Scaled(star.x + size, scale),
                        Scaled(star.y + size, scale), cell);
  return true;
}
