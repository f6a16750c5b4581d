// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <QRect>
#include <QRegion>
#include <optional>
#include <vector>

class QPainterPath;
class QWidget;

// Window shapes: the elliptic windows and panels, cut at device pixels.
namespace ws {

// The elliptic region of the box (x1, y1, x2, y2), right and bottom edges
// exclusive, as a window shape: the pixels inside the ellipse inscribed in
// the box.
QRegion EllipticRegion(int x1, int y1, int x2, int y2);
// Gives a window (or a child panel) the region, so that only the part
// inside it shows and takes the mouse. When flush is set the change is sent
// to the window system at once.
void SetWindowRegion(QWidget* w, const QRegion& region, bool flush = false);

// Device pixels per logical pixel of the screen a widget shows on (1 where
// the toolkit reports something unusable), and a length in those pixels.
// Pictures drawn at device pixels look as sharp as the screen allows.
double DeviceRatio(const QWidget* w);
int DevicePixels(int logical, const QWidget* w);

// Gives a window the shape of the union of the ellipses inscribed in the
// boxes (logical pixels, right and bottom edges exclusive). A top-level
// window on a screen with more device pixels than logical ones is cut at
// its device pixels (the ellipses of the boxes scaled), so its rim is as
// smooth as the picture inside; the toolkit's own shape would repeat each
// logical pixel. The device shape follows the window to other screens.
// A child widget cannot be cut finer than its logical pixels: there its
// mask holds every logical pixel the device ellipses touch, and its
// painting (and its children's) is cut to them by DeviceClip. At a ratio
// of 1 the mask is the ellipses themselves.
void SetEllipticShape(QWidget* w, const std::vector<QRect>& boxes, bool flush = false);
// The path, in the widget's logical pixels, that keeps its painting inside
// the device pixels of its own elliptic shape and those of the child widgets
// it lies in; none at a ratio of 1, or when there is no such shape.
std::optional<QPainterPath> DeviceClip(const QWidget* w);
// Whether a point of a widget lies in its elliptic shape at logical pixels
// (the shape the mouse meets); true for a widget without one.
bool InsideShape(const QWidget* w, QPoint p);

// Sends what the program has asked of the window system so far.
void FlushWindowSystem();

}  // namespace ws
