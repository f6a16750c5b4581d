// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QString>
#include <span>

#include "platform/Color.h"

// GDI-style aliased drawing on a QImage.
//
// Boxes are (x1, y1, x2, y2) with the right and bottom edges exclusive:
// Ellipse(0, 0, 100, 100) touches columns 0 and 99, never 100. Pie and Arc run
// counter-clockwise (as seen on the screen) from the ray through the start
// point to the ray through the end point. LineTo leaves out its end point.
// Pens are solid; outlines wider than one pixel are centred on the shape's
// edge and wide lines have round ends. A filled shape is filled with the
// brush and outlined with the pen. Qt's own conventions differ; this class
// converts.
//
// A pixel is filled when its centre lies inside a shape, so the picture is
// the same on every machine. Shapes and pictures are written straight into
// the picture's 32-bit rows; text goes through a QPainter that is opened on
// the first text and kept for the canvas's life. Pictures of other formats
// are converted to a 32-bit format when the canvas is made.
class Canvas {
 public:
  explicit Canvas(QImage& image);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  QImage& Image() { return image_; }
  int Width() const { return image_.width(); }
  int Height() const { return image_.height(); }

  void SetPen(TColor color, int width = 1);
  void SetPenColor(TColor color);
  void SetPenWidth(int width);
  TColor PenColor() const { return pen_color_; }
  int PenWidth() const { return pen_width_; }
  void SetBrush(TColor color);
  void SetBrushClear();

  // Font with the given cell height in pixels (the whole character cell,
  // internal leading included).
  void SetFont(const QString& family, int cell_height, bool bold = false);
  void SetFont(const QFont& font);
  void SetTextColor(TColor color);

  void Ellipse(int x1, int y1, int x2, int y2);
  // Ellipse(x1, y1, x2, y2) without filling the pixels the filled ellipse
  // of the hole's box (hx1, hy1, hx2, hy2) covers: for a disc whose middle
  // the caller paints over next (a frame ring round a dial), which then
  // looks as if the whole disc had been drawn first, at the cost of the ring.
  void EllipseAround(int x1, int y1, int x2, int y2, int hx1, int hy1, int hx2, int hy2);
  void Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
  void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
  void Polygon(std::span<const QPoint> points);
  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  // Fills the box with the brush, no outline.
  void FillRect(int x1, int y1, int x2, int y2);
  // Text with a transparent background; (x, y) is the top-left of the cell.
  void TextOut(int x, int y, const QString& text);
  QSize TextExtent(const QString& text);
  // Stretches a picture into the box (aspect ratio not kept).
  void StretchDraw(int x1, int y1, int x2, int y2, const QImage& picture);
  // Stretches a picture into the box combining it with what is there by
  // bitwise AND of the colour components (white leaves the canvas unchanged).
  void StretchDrawAnd(int x1, int y1, int x2, int y2, const QImage& picture);
  // Draws a picture whose alpha channel is its mask: transparent where alpha
  // is below half.
  void DrawMasked(int x, int y, const QImage& picture);

  // The colour at a pixel; 0xFFFFFFFF outside the picture.
  TColor Pixel(int x, int y) const;

 private:
  QPainter& Painter();
  void EndPainting();

  QImage& image_;
  QPainter* painter_ = nullptr;
  TColor pen_color_ = clBlack;
  int pen_width_ = 1;
  TColor brush_color_ = clWhite;
  bool brush_clear_ = false;
  TColor text_color_ = clBlack;
  QFont font_;
  QPoint pen_pos_;
};
