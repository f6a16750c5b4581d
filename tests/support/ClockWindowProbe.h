// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QObject>
#include <QRegion>
#include <functional>
#include <vector>

class QTimer;
class QWidget;

// Reads the round clock window from outside, as the window system and the
// user see it: its shape, the picture it shows, its redraw tick.

// The window's redraw tick: its one timer.
QTimer& RedrawTick(QWidget& window);

// The picture the window shows now, the whole of it (also the corners its
// round shape cuts off), in RGB32 at one pixel a pixel.
QImage ShownPicture(QWidget& window);

// The radius of the disc the window is cut to: half its shape's width.
int DiscRadius(const QWidget& window);

// Whether the window is cut to its full disc of radius a, as after its
// opening.
bool CutToFullDisc(const QWidget& window, int a);

// Runs the event loop until the window of radius a is cut to its full disc
// (its opening has run); false after timeout_ms. `wait` lets the loop sleep
// until events come (a real window system), else it spins.
bool AwaitFullDisc(QWidget& window, int a, int timeout_ms = 5000, bool wait = false);

// Watches the discs a window paints: each paint of the window cut to
// another disc than at its paint before is a new disc, as each step of an
// opening is (it cuts the window to the next disc, then paints the ring it
// has revealed at once).
class DiscWatch : public QObject {
 public:
  explicit DiscWatch(QWidget& window);
  ~DiscWatch() override;

  // The window's shape at each new disc, in order, and the discs' radii.
  std::vector<QRegion> shapes;
  std::vector<int> radii;
  // Runs at each new disc, before its ring is painted; the disc before it
  // has been painted and sent to the window system.
  std::function<void(int radius)> on_disc;

  // Forgets the discs seen; the next paint's disc counts as new.
  void Clear();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget& window_;
  QRegion last_;
  bool painted_ = false;
};
