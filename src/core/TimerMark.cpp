// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/TimerMark.h"

#include <QApplication>
#include <cmath>

#include "platform/Canvas.h"

// Centres a bold "T" on a picture and paints it into the pixels, its size taken from the height
// alone: 45 x 45 gives a font 30 high at x 12, y 7, the letter being counted as two thirds as wide
// as the font is high.
TimerMarkLayout TimerMark(int Wp, int Hp) {
  TimerMarkLayout l;
  l.Fh = (Hp / 3) * 2;
  l.x = (Wp - static_cast<int>(std::trunc(l.Fh * 2.0 / 3.0))) / 2;
  l.y = (Hp - l.Fh) / 2;
  return l;
}

void DrawTimerMark(QImage& picture, TColor color) {
  if (picture.isNull()) return;
  // Must come before the Canvas is made on the picture, since converting replaces the image.
  if (picture.format() != QImage::Format_RGB32)
    picture = picture.convertToFormat(QImage::Format_RGB32);
  const TimerMarkLayout l = TimerMark(picture.width(), picture.height());
  const QString T = QStringLiteral("T");
  Canvas canvas(picture);
  canvas.SetFont(QApplication::font().family(), l.Fh, true);
  // The outline first, one pixel round the letter, then the letter.
  canvas.SetTextColor(ContrastColor(color));
  canvas.TextOut(l.x - 1, l.y, T);
  canvas.TextOut(l.x + 1, l.y, T);
  canvas.TextOut(l.x, l.y + 1, T);
  canvas.TextOut(l.x, l.y - 1, T);
  canvas.SetTextColor(color);
  canvas.TextOut(l.x, l.y, T);
}
