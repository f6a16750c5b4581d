// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <functional>

#include "face/FaceGeometry.h"
#include "platform/Clock.h"
#include "platform/Color.h"

class Canvas;
struct SharedState;

// Draws the sprite layers (balls, stars) of the clock window onto the face;
// every call moves the sprites one step.
using SpriteLayer = std::function<void(Canvas&)>;

// What one frame of the analog face is drawn from besides the shared state.
struct ClockFaceInputs {
  const FaceGeometry* geometry = nullptr;
  TColor text_color = clBlack;           // colour of the name on the face
  const QImage* dial_picture = nullptr;  // the dial picture for facepic 1
  SpriteLayer sprites;                   // may be empty
  FaceScale size;                        // the pixels the face is drawn at
};

// Paints one complete frame of the analog clock for the local time `now`
// onto a canvas of the clock window's size (filled white first), at the
// radius of in.size (the geometry must be of that radius). The caller copies
// the picture to the window.
void DrawClockFace(Canvas& canvas, const SharedState& state, const ClockFaceInputs& in,
                   TDateTime now);
