// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <vector>

class QWidget;

namespace ws {

// A point of the window system's device pixels in logical pixels: relative
// to the top-left corner of the monitor that holds it (or the nearest one),
// divided by that monitor's device pixel ratio.
QPoint LogicalFromDevice(QPoint device);

// The monitor among `monitors` that holds the box, chosen as for the anchor
// window; an empty rectangle when there is none.
QRect MonitorHolding(const QRect& box, const std::vector<QRect>& monitors);
// Keeps a window reachable: the box stays where it is while it overlaps a
// monitor; otherwise it moves onto the nearest monitor, `margin` pixels in
// from the edge it lay beyond (right and bottom), or onto the left or top
// edge. Returns the new top-left corner.
QPoint KeepOnMonitors(const QRect& box, const std::vector<QRect>& monitors, int margin = 50);

}  // namespace ws

// The monitors of the desktop and "the screen" the windows open on, a
// service given to the windows as the clock and the desktop are. Every
// rectangle is in logical pixels, as the toolkit places windows.
class Screens {
 public:
  virtual ~Screens() = default;
  // The monitors of the desktop, the primary one first.
  virtual std::vector<QRect> Monitors() const = 0;

  // The window whose monitor is "the screen" for every other window (the
  // desktop button); the primary monitor while none is set or it is gone.
  void SetAnchor(const QWidget* w);
  // The monitor that holds the anchor window: the one under its centre, else
  // the one it overlaps most, else the nearest.
  QRect ScreenRect() const;
  // The size of ScreenRect().
  QSize ScreenSize() const;
  // The top-left corner that centres a window of the given size on the
  // screen (overhanging it evenly where the window is larger).
  QPoint CentredOnScreen(QSize size) const;

 private:
  QPointer<const QObject> anchor_;  // a QWidget
};

// The monitors the toolkit reports.
class SystemScreens : public Screens {
 public:
  std::vector<QRect> Monitors() const override;
};
