// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <array>
#include <cstdint>
#include <vector>

class Canvas;
class Random;

// A bouncing ball of the alarm animation.
struct Tball {
  std::int32_t x = 0, y = 0;    // top-left of the 32 x 32 cell, face coordinates
  std::int32_t dx = 0, dy = 0;  // movement per frame in pixels
  std::int32_t image = 0;       // sprite picture: 1 blue, 2 red
};

// One star of an opening effect.
struct Tstar {
  std::uint8_t kind = 0;        // 0 falling, 1 ring, 2 chain
  std::int32_t x = 0, y = 0;    // top-left of the star's cell
  std::int32_t dx = 0, dy = 0;  // movement per frame in pixels
  double angle = 0;             // ring stars: radians clockwise from 12 o'clock
};

inline constexpr int kStarEntries = 5;
// Entries 1..sprite_count are used; entry 0 never is.
using BallArray = std::vector<Tball>;
// Entries 1..5; entry 0 never is used.
using StarTable = std::array<Tstar, kStarEntries + 1>;

// The three sprite pictures, 32 x 32 with alpha as mask: 0 star, 1 blue
// ball, 2 red ball; 32 * scale pixels across for a picture of `scale` device
// pixels per pixel. Drawn once and kept; a picture the art could not give is
// a null image, which draws nothing.
const QImage& SpritePicture(int index, double scale = 1.0);

// Ball i starts somewhere in the middle of a window `width` wide, moving 8 to
// 10 pixels a frame on each axis in random directions.
void StartBall(Tball& ball, int i, int width, Random& random);
// Moves the ball one frame and turns it where it has left the circle of
// radius a - ban_inset - 20 around the face centre (a, a).
void MoveBall(Tball& ball, int a, int ban_inset);
// The sprites move in the window's logical pixels; `scale` is the device
// pixels per logical pixel of the canvas they are drawn onto.
void DrawBall(Canvas& canvas, const Tball& ball, double scale = 1.0);

// Star effects for stars 1..count (never beyond the table).
void StartFallingStars(StarTable& stars, int count, int width, int height, Random& random);
void StartStarRing(StarTable& stars, int count);
// Always three stars: sets sprite_count to 3.
void StartStarChain(StarTable& stars, std::int32_t& sprite_count, int width, int height,
                    Random& random);

// Each step moves a star one frame and draws it; falling and chain stars
// that have left the window are not drawn (the result says whether it was).
bool StepFallingStar(Canvas& canvas, Tstar& star, int width, double scale = 1.0);
void StepRingStar(Canvas& canvas, Tstar& star, int a, double scale = 1.0);
// Star i of the chain is drawn 32 - 5 (i - 1) pixels across, darkening the
// face by a bitwise AND.
bool StepChainStar(Canvas& canvas, Tstar& star, int i, int width, double scale = 1.0);
