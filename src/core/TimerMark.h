// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>

#include "platform/Color.h"

// Where the "T" mark goes on a centre bitmap of Wp x Hp pixels: the font's
// cell height and the top-left corner of the text.
struct TimerMarkLayout {
  int Fh = 0, x = 0, y = 0;
};

TimerMarkLayout TimerMark(int Wp, int Hp);

// Draws the outlined "T" in colour on the picture's own pixels (made 32-bit
// first); an empty picture stays empty. The mark stays until the picture is
// loaded again.
void DrawTimerMark(QImage& picture, TColor color);
