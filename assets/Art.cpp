// SPDX-License-Identifier: GPL-3.0-or-later
#include "Art.h"

#include <QConicalGradient>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace art {
namespace {

constexpr double kPi = std::numbers::pi;

QRectF Disc(QPointF centre, double radius) {
  return QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
}

QPointF Polar(QPointF centre, double radius, double angle) {
  return QPointF(centre.x() + radius * std::sin(angle), centre.y() - radius * std::cos(angle));
}

// Sprites are drawn through a one-bit mask, so every pixel must be either
// fully opaque or fully transparent. The shape is painted smoothly and its
// soft rim is then cut at half coverage; the colours inside stay smooth.
QImage BinaryAlpha(const QImage& soft) {
  QImage out = soft.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      line[x] = qAlpha(line[x]) >= 128 ? (line[x] | 0xFF000000u) : 0u;
    }
  }
  return out;
}

QImage TransparentCell(int size) {
  QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  return img;
}

// A glossy sphere filling a square picture. The button shows only the
// inscribed disc, so the corners take the darkest tone and never show a seam.
void PaintSphere(QPainter& p, int size, const QColor& light, const QColor& mid,
                 const QColor& dark) {
  const double s = size;
  const QPointF c(s / 2, s / 2);
  QRadialGradient body(c, s / 2, QPointF(s * 0.36, s * 0.30));
  body.setColorAt(0.0, light);
  body.setColorAt(0.55, mid);
  body.setColorAt(0.92, dark);
  body.setColorAt(1.0, dark.darker(115));
  p.setPen(Qt::NoPen);
  p.setBrush(body);
  p.drawEllipse(Disc(c, s / 2));

  // Light thrown back from below: a faint glow along the lower rim.
  QRadialGradient bounce(QPointF(s / 2, s * 0.95), s * 0.45);
  QColor glow = light;
  glow.setAlpha(90);
  bounce.setColorAt(0.0, glow);
  bounce.setColorAt(1.0, Qt::transparent);
  p.setBrush(bounce);
  p.drawEllipse(Disc(c, s / 2 - s * 0.03));

  // The window's reflection: a soft white cap high up, clear of the middle
  // where the timer mark is drawn.
  const QRectF cap(s * 0.24, s * 0.06, s * 0.52, s * 0.26);
  QLinearGradient shine(cap.topLeft(), cap.bottomLeft());
  shine.setColorAt(0.0, QColor(255, 255, 255, 210));
  shine.setColorAt(1.0, QColor(255, 255, 255, 0));
  p.setBrush(shine);
  p.drawEllipse(cap);
}

// A sprite cell of `size` pixels whose painter draws in the units of a
// 32 x 32 cell.
QImage SpriteCell(int size) { return TransparentCell(std::max(size, 1)); }
void ScaleToCell(QPainter& p, int size) {
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 32.0, size / 32.0);
}

// A ball sprite about 19 / 32 of the cell across, in its middle.
QImage Ball(int size, const QColor& light, const QColor& mid, const QColor& dark) {
  QImage img = SpriteCell(size);
  QPainter p(&img);
  ScaleToCell(p, img.width());
  const QPointF c(16, 16);
  const double r = 9.5;
  QRadialGradient body(c, r, QPointF(13, 12.5));
  body.setColorAt(0.0, light);
  body.setColorAt(0.5, mid);
  body.setColorAt(1.0, dark);
  p.setPen(Qt::NoPen);
  p.setBrush(body);
  p.drawEllipse(Disc(c, r));
  QRadialGradient spot(QPointF(12.8, 11.8), 3.2);
  spot.setColorAt(0.0, QColor(255, 255, 255, 255));
  spot.setColorAt(0.45, QColor(255, 255, 255, 220));
  spot.setColorAt(1.0, QColor(255, 255, 255, 0));
  p.setBrush(spot);
  p.drawEllipse(Disc(QPointF(12.8, 11.8), 3.2));
  p.end();
  return BinaryAlpha(img);
}

QPainterPath StarPath(QPointF centre, double outer, double inner) {
  QPainterPath path;
  for (int i = 0; i < 10; ++i) {
    const QPointF v = Polar(centre, i % 2 == 0 ? outer : inner, i * kPi / 5);
    if (i == 0) {
      path.moveTo(v);
    } else {
      path.lineTo(v);
    }
  }
  path.closeSubpath();
  return path;
}

QPainterPath BellPath(double cx, double k) {
  QPainterPath bell;
  bell.moveTo(cx - 14 * k, 41 * k);
  bell.cubicTo(cx - 11 * k, 37 * k, cx - 10 * k, 33 * k, cx - 10 * k, 27 * k);
  bell.cubicTo(cx - 10 * k, 19.5 * k, cx - 6 * k, 16 * k, cx, 16 * k);
  bell.cubicTo(cx + 6 * k, 16 * k, cx + 10 * k, 19.5 * k, cx + 10 * k, 27 * k);
  bell.cubicTo(cx + 10 * k, 33 * k, cx + 11 * k, 37 * k, cx + 14 * k, 41 * k);
  bell.closeSubpath();
  return bell;
}

}  // namespace

QImage Pedestal(int size) {
  const double s = size;
  const double k = s / 90;
  const QPointF c(s / 2, s / 2);
  QImage img(size, size, QImage::Format_RGB32);
  img.fill(QColor(120, 112, 100));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);

  // Raised outer rim: lit from the upper left.
  QLinearGradient rim(QPointF(0, 0), QPointF(s, s));
  rim.setColorAt(0.0, QColor(255, 251, 240));
  rim.setColorAt(0.45, QColor(214, 200, 172));
  rim.setColorAt(1.0, QColor(118, 104, 82));
  p.setBrush(rim);
  p.drawEllipse(Disc(c, s / 2));

  // The ring's face: satin metal with a turning sheen.
  QConicalGradient satin(c, 135);
  const QColor hi(246, 236, 212), lo(198, 180, 146);
  satin.setColorAt(0.00, hi);
  satin.setColorAt(0.17, lo);
  satin.setColorAt(0.33, hi);
  satin.setColorAt(0.50, lo);
  satin.setColorAt(0.67, hi);
  satin.setColorAt(0.83, lo);
  satin.setColorAt(1.00, hi);
  p.setBrush(satin);
  p.drawEllipse(Disc(c, s / 2 - 3.5 * k));

  // Sunken lip round the hole that the centre button sits in: shaded on the
  // upper left, lit on the lower right.
  QLinearGradient lip(QPointF(s * 0.3, s * 0.3), QPointF(s * 0.7, s * 0.7));
  lip.setColorAt(0.0, QColor(110, 96, 74));
  lip.setColorAt(1.0, QColor(255, 250, 236));
  p.setBrush(lip);
  p.drawEllipse(Disc(c, s / 3 + 3.5 * k));
  p.setBrush(QColor(70, 62, 52));
  p.drawEllipse(Disc(c, s / 3 + 1.0 * k));
  return img;
}

QImage ButtonCentre(int size) {
  QImage img(size, size, QImage::Format_RGB32);
  img.fill(QColor(20, 84, 60));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  PaintSphere(p, size, QColor(214, 250, 222), QColor(86, 192, 134), QColor(24, 100, 70));
  return img;
}

QImage AlarmCentre(int size) {
  const double s = size;
  const double k = s / 60;
  QImage img(size, size, QImage::Format_RGB32);
  img.fill(QColor(130, 16, 8));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  PaintSphere(p, size, QColor(255, 214, 150), QColor(250, 76, 30), QColor(150, 20, 10));

  const double cx = s / 2;
  const QColor ink(70, 20, 6);
  // Ringing strokes on both sides of the bell.
  QPen wave(QColor(255, 246, 200), 2.2 * k, Qt::SolidLine, Qt::RoundCap);
  p.setPen(wave);
  p.setBrush(Qt::NoBrush);
  for (int side : {-1, 1}) {
    for (double r : {15.0, 19.5}) {
      const int start = side < 0 ? 150 * 16 : -30 * 16;
      p.drawArc(Disc(QPointF(cx, 30 * k), r * k), start, 60 * 16);
    }
  }
  // Knob, clapper and body of the bell.
  p.setPen(QPen(ink, 1.6 * k));
  p.setBrush(QColor(255, 222, 90));
  p.drawEllipse(Disc(QPointF(cx, 14.5 * k), 2.4 * k));
  p.drawEllipse(Disc(QPointF(cx, 43.5 * k), 3.2 * k));
  QLinearGradient gold(QPointF(cx - 12 * k, 0), QPointF(cx + 12 * k, 0));
  gold.setColorAt(0.0, QColor(255, 246, 170));
  gold.setColorAt(0.6, QColor(255, 210, 60));
  gold.setColorAt(1.0, QColor(214, 150, 20));
  p.setBrush(gold);
  p.setPen(QPen(ink, 1.6 * k, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(BellPath(cx, k));
  return img;
}

QImage DialPicture(int size) {
  const double s = size;
  const double k = s / 400;
  const QPointF c(s / 2, s / 2);
  QImage img(size, size, QImage::Format_RGB32);
  img.fill(QColor(214, 208, 196));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);

  // Chapter ring, a shade deeper than the calm middle of the dial, which
  // stays one flat colour: the hands take their outline colour from it.
  QRadialGradient ring(c, s / 2);
  ring.setColorAt(0.70, QColor(238, 232, 218));
  ring.setColorAt(1.00, QColor(218, 210, 192));
  p.setBrush(ring);
  p.drawEllipse(Disc(c, s / 2));
  p.setBrush(QColor(248, 245, 236));
  p.drawEllipse(Disc(c, 148 * k));

  const QColor ink(46, 62, 92);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(180, 170, 150), 1.2 * k));
  p.drawEllipse(Disc(c, 148 * k));
  p.drawEllipse(Disc(c, 189 * k));

  p.setPen(QPen(ink, 1.6 * k, Qt::SolidLine, Qt::RoundCap));
  for (int m = 0; m < 60; ++m) {
    if (m % 5 == 0) continue;
    const double a = m * kPi / 30;
    p.drawLine(Polar(c, 177 * k, a), Polar(c, 187 * k, a));
  }

  // Hour batons, wedge-shaped, broader at the quarters.
  for (int h = 0; h < 12; ++h) {
    const double a = h * kPi / 6;
    const bool quarter = h % 3 == 0;
    const double w = (quarter ? 7.5 : 4.5) * k;
    const double r0 = (quarter ? 146 : 154) * k, r1 = 186 * k;
    const QPointF along(std::sin(a), -std::cos(a));
    const QPointF across(std::cos(a), std::sin(a));
    QPolygonF wedge;
    wedge << c + along * r0 + across * (w * 0.55) << c + along * r1 + across * w
          << c + along * r1 - across * w << c + along * r0 - across * (w * 0.55);
    // A faint drop shadow lifts the batons off the dial.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawPolygon(wedge.translated(1.5 * k, 2 * k));
    QLinearGradient metal(c + along * r0 - across * w, c + along * r0 + across * w);
    metal.setColorAt(0.0, ink);
    metal.setColorAt(0.5, ink.lighter(170));
    metal.setColorAt(1.0, ink);
    p.setBrush(metal);
    p.setPen(QPen(ink, 1.0 * k));
    p.drawPolygon(wedge);
  }
  return img;
}

QImage StarSprite(int size) {
  QImage img = SpriteCell(size);
  QPainter p(&img);
  ScaleToCell(p, img.width());
  const QPointF c(16, 16.9);
  QRadialGradient fill(c, 15, QPointF(13, 12));
  fill.setColorAt(0.0, QColor(255, 214, 110));
  fill.setColorAt(0.6, QColor(255, 150, 20));
  fill.setColorAt(1.0, QColor(240, 110, 0));
  p.setBrush(fill);
  p.setPen(QPen(QColor(24, 70, 210), 1.7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(StarPath(c, 15.0, 7.6));

  // The face: two eyes and a smile.
  const QColor ink(20, 40, 140);
  p.setPen(Qt::NoPen);
  p.setBrush(ink);
  p.drawEllipse(QRectF(11.6, 13.2, 2.4, 3.2));
  p.drawEllipse(QRectF(18.0, 13.2, 2.4, 3.2));
  p.setBrush(QColor(255, 120, 110));
  p.drawEllipse(QRectF(9.2, 17.6, 2.6, 1.8));
  p.drawEllipse(QRectF(20.2, 17.6, 2.6, 1.8));
  QPainterPath smile;
  smile.moveTo(12.4, 18.6);
  smile.quadTo(16, 23.0, 19.6, 18.6);
  p.setPen(QPen(ink, 1.3, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  p.drawPath(smile);
  p.end();
  return BinaryAlpha(img);
}

QImage BlueBallSprite(int size) {
  return Ball(size, QColor(200, 230, 255), QColor(40, 120, 240), QColor(10, 30, 120));
}

QImage RedBallSprite(int size) {
  return Ball(size, QColor(255, 210, 200), QColor(235, 40, 30), QColor(120, 8, 8));
}

QImage ProgramIcon(int size) {
  const double s = size;
  const double k = s / 64;
  const QPointF c(s / 2, s / 2);
  QImage img = TransparentCell(size);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);

  QLinearGradient rim(QPointF(0, 0), QPointF(s, s));
  rim.setColorAt(0.0, QColor(140, 200, 255));
  rim.setColorAt(1.0, QColor(20, 70, 160));
  p.setPen(Qt::NoPen);
  p.setBrush(rim);
  p.drawEllipse(Disc(c, s / 2 - 0.5 * k));
  QRadialGradient face(c, 26 * k, QPointF(s * 0.42, s * 0.38));
  face.setColorAt(0.0, Qt::white);
  face.setColorAt(1.0, QColor(226, 234, 244));
  p.setBrush(face);
  p.drawEllipse(Disc(c, 26 * k));

  const QColor ink(30, 44, 80);
  for (int h = 0; h < 12; ++h) {
    const double a = h * kPi / 6;
    const bool quarter = h % 3 == 0;
    p.setPen(QPen(ink, (quarter ? 3.0 : 1.8) * k, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(Polar(c, (quarter ? 18 : 20) * k, a), Polar(c, 23 * k, a));
  }
  // Ten past ten, the friendliest face a clock can make.
  p.setPen(QPen(ink, 3.6 * k, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(c, Polar(c, 12 * k, (10 + 10.0 / 60) * kPi / 6));
  p.setPen(QPen(ink, 2.6 * k, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(c, Polar(c, 18 * k, 10 * kPi / 30));
  p.setPen(QPen(QColor(220, 40, 30), 1.4 * k, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(Polar(c, -5 * k, 33 * kPi / 30), Polar(c, 21 * k, 33 * kPi / 30));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(220, 40, 30));
  p.drawEllipse(Disc(c, 2.6 * k));
  p.end();
  return img.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace art
