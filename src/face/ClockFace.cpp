// SPDX-License-Identifier: GPL-3.0-or-later
#include "face/ClockFace.h"

#include <QString>
#include <algorithm>
#include <numbers>

#include "core/SharedState.h"
#include "platform/Canvas.h"

namespace {

// Paints a whole clock face for one moment, back to front: white ground, dial, name, hand shadows,
// sprites if wanted, hands, centre cap. Each layer covers the ones before it, so the order of the
// calls is what puts the hands above the sprites. Positions come from one FaceGeometry, given by
// the caller or prepared on the spot, and the outline and shadow colours are derived from the
// dial's own colour.
constexpr double kPi = std::numbers::pi;

// The program's display name, the only text on the face.
const QString kName = QStringLiteral("ポコリン");
const QString kNameFamily = QStringLiteral("IPAPGothic");

struct FaceColors {
  TColor contrast = clWhite;  // outline of hands and marks
  TColor shadow = clWhite;    // hand shadows
};

// Without a usable picture the base stays white, so the hands still get an outline and a shadow. A
// 200 x 200 picture is sampled at (100, 150).
FaceColors DeriveColors(const SharedState& state, const QImage* dial_picture) {
  TColor base;
  if (state.facepic == 0) {
    base = state.color_ban;
  } else if (state.facepic == 1) {
    // The colour under the lower half of the picture stands for the whole dial.
    base = clWhite;
    if (dial_picture != nullptr && !dial_picture->isNull()) {
      base =
          FromQRgb(dial_picture->pixel(dial_picture->width() / 2, 3 * dial_picture->height() / 4));
    }
  } else {
    // Such a facepic gets no dial in DrawClockFace either; both colours keep their white start
    // values.
    return {};
  }
  return {ContrastColor(base), ShadowColor(base)};
}

// The disc inset from the window's edge; its middle from `hole` inward is
// left to the next disc.
void Disc(Canvas& canvas, TColor color, int inset, int a, int hole = -1) {
  canvas.SetPen(color, 1);
  canvas.SetBrush(color);
  // The hole is an inset from the window's edge too, not a radius; a negative one fills the whole
  // disc.
  if (hole < 0) {
    canvas.Ellipse(inset, inset, 2 * a - inset, 2 * a - inset);
  } else {
    canvas.EllipseAround(inset, inset, 2 * a - inset, 2 * a - inset, hole, hole, 2 * a - hole,
                         2 * a - hole);
  }
}

void DrawDrawnDial(Canvas& canvas, const SharedState& state, const FaceGeometry& g, TColor contrast,
                   int a, const FaceScale& size) {
  Disc(canvas, state.color_waku_out, 0, a, g.waku_inset);
  Disc(canvas, state.color_waku_in, g.waku_inset, a, g.ban_inset);
  Disc(canvas, state.color_ban, g.ban_inset, a);

  for (int i = 0; i < 12; ++i) {
    const FaceBox& m = g.hour_marks[i];
    // A wide contrast stroke under a narrower one gives the mark its outline.
    const int wide = (i % 3 == 0) ? 8 : 4;
    // Quarter-hour marks are 8 wide under 4, leaving 2 of contrast on either side; the others are
    // 4 under 2, leaving 1. Px then scales these widths.
    canvas.SetPen(contrast, size.Px(wide));
    canvas.MoveTo(m.x1, m.y1);
    canvas.LineTo(m.x2, m.y2);
    canvas.SetPen(state.color_memori, size.Px(wide / 2));
    canvas.MoveTo(m.x1, m.y1);
    canvas.LineTo(m.x2, m.y2);
  }

  if (a > 90) {
    canvas.SetPen(contrast, size.Px(1));
    canvas.SetBrush(state.color_memori);
    for (int i = 0; i < 60; ++i) {
      // Every fifth position already carries an hour mark.
      if (i % 5 == 0) continue;
      const FaceBox& d = g.minute_dots[i];
      // The corners of a dot's box are sorted first, so they may come in either order.
      canvas.Ellipse(std::min(d.x1, d.x2), std::min(d.y1, d.y2), std::max(d.x1, d.x2),
                     std::max(d.y1, d.y2));
    }
  }
}

void DrawPictureDial(Canvas& canvas, const SharedState& state, const FaceGeometry& g,
                     const QImage* picture, int a) {
  const int b = g.ban_inset;
  if (picture != nullptr && !picture->isNull()) {
    canvas.StretchDraw(b, b, 2 * a - b, 2 * a - b, *picture);
  }
  // With a filled brush the two frame ellipses would paint over the picture.
  canvas.SetBrushClear();
  const int w = g.waku_inset;
  // Whole-number widths: a radius of 200 gives 11 here and 16 for the outer ring, which goes on
  // last and wins where they overlap.
  canvas.SetPen(state.color_waku_in, 10 * a / 180);
  canvas.Ellipse(w, w, 2 * a - w, 2 * a - w);
  canvas.SetPen(state.color_waku_out, 15 * a / 180);
  canvas.Ellipse(0, 0, 2 * a, 2 * a);
}

struct HandAngles {
  double hour, minute, second;  // radians clockwise from 12 o'clock
};

// At 3:30:00 the hour hand stands at 90 + 15 = 105 degrees and the minute hand at 180. Hours from
// 12 on need no reduction, as they only add a full turn.
HandAngles AnglesAt(TDateTime now) {
  int h, m, s, ms;
  DecodeTime(now, &h, &m, &s, &ms);
  // Minute and hour hands creep on every second; the second hand jumps.
  return {h * kPi / 6 + m * kPi / 360 + s * kPi / 21600, m * kPi / 30 + s * kPi / 1800,
          s * kPi / 30};
}

void DrawHands(Canvas& canvas, const FaceGeometry& g, const HandAngles& t, int cx, int cy, int pen,
               TColor outline, TColor hour, TColor minute, TColor second, TColor second_outline) {
  canvas.SetPen(outline, pen);
  canvas.SetBrush(hour);
  canvas.Polygon(HandKite(t.hour, g.hh_tip, g.hh_tail, g.hh_half, cx, cy));
  canvas.SetBrush(minute);
  canvas.Polygon(HandKite(t.minute, g.mm_tip, g.mm_tail, g.mm_half, cx, cy));
  canvas.SetPen(second_outline, pen);
  canvas.SetBrush(second);
  canvas.Polygon(HandKite(t.second, g.ss_tip, g.ss_tail, g.ss_half, cx, cy));
}

}  // namespace

void DrawClockFace(Canvas& canvas, const SharedState& state, const ClockFaceInputs& in,
                   TDateTime now) {
  const FaceScale& size = in.size;
  // A radius of 0 or less falls back to the size in the settings.
  const int a = size.radius > 0 ? size.radius : state.tokei_size;
  FaceGeometry own;
  const FaceGeometry* g = in.geometry;
  // A geometry passed in must have been prepared for this same radius and facepic, because the
  // dial mixes its insets with a.
  if (g == nullptr) {
    PrepareFaceGeometry(own, a, state.facepic);
    g = &own;
  }

  const FaceColors colors = DeriveColors(state, in.dial_picture);

  canvas.SetBrush(clWhite);
  canvas.FillRect(0, 0, canvas.Width(), canvas.Height());

  if (state.facepic == 0) {
    DrawDrawnDial(canvas, state, *g, colors.contrast, a, size);
  } else if (state.facepic == 1) {
    DrawPictureDial(canvas, state, *g, in.dial_picture, a);
  }

  canvas.SetFont(kNameFamily, a / 12);
  canvas.SetTextColor(in.text_color);
  canvas.TextOut(3 * a / 4 + size.Px(1), a + a / 2 + size.Px(1), kName);

  const HandAngles angles = AnglesAt(now);

  const int pen = size.Px(1);
  const int shadow = a + size.Px(5);
  DrawHands(canvas, *g, angles, shadow, shadow, pen, colors.shadow, colors.shadow, colors.shadow,
            colors.shadow, colors.shadow);

  // Drawn between shadows and hands, so the sprites hide the shadows but never the hands.
  if ((state.showing.alarm_shown || state.showing.show_effect) && in.sprites) in.sprites(canvas);

  DrawHands(canvas, *g, angles, a, a, pen, colors.contrast, state.color_hh, state.color_mm,
            state.color_ss, state.color_ss);

  // Last, to cover the point where the hands cross; a radius of 200 gives a cap of radius 11.
  const int j = 10 * a / 180;
  canvas.SetPen(clMedGray, pen);
  canvas.SetBrush(state.color_jiku);
  canvas.Ellipse(a - j, a - j, a + j, a + j);
}
