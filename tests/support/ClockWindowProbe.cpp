// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ClockWindowProbe.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <stdexcept>

#include "platform/WindowServices.h"

namespace {

// Set while ShownPicture has the window paint into a picture: that paint is
// no disc of the window's own.
bool rendering = false;

}  // namespace

// Only the window's direct children are searched, so timers owned by its child widgets do not
// count. With none or several found it throws instead of guessing.
QTimer& RedrawTick(QWidget& window) {
  const QList<QTimer*> timers = window.findChildren<QTimer*>(Qt::FindDirectChildrenOnly);
  if (timers.size() != 1) throw std::logic_error("the window has no single redraw tick");
  return *timers.front();
}

QImage ShownPicture(QWidget& window) {
  QImage picture(window.size(), QImage::Format_RGB32);
  picture.fill(Qt::black);
  rendering = true;
  // Passing IgnoreMask alone also leaves out the default flags for the window background and child
  // widgets. Pixels the window does not paint itself stay black.
  window.render(&picture, QPoint(), QRegion(), QWidget::IgnoreMask);
  rendering = false;
  return picture;
}

// A mask 300 wide gives 150. A window without a mask gives 0.
int DiscRadius(const QWidget& window) { return window.mask().boundingRect().width() / 2; }

bool CutToFullDisc(const QWidget& window, int a) {
  return window.mask() == ws::EllipticRegion(0, 0, 2 * a, 2 * a);
}

bool AwaitFullDisc(QWidget& window, int a, int timeout_ms, bool wait) {
  QElapsedTimer timer;
  timer.start();
  // The shape is tested before the time, so a window already at its full disc succeeds even with a
  // timeout of 0.
  while (!CutToFullDisc(window, a)) {
    if (timer.hasExpired(timeout_ms)) return false;
    if (wait) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    } else {
      QCoreApplication::processEvents();
    }
  }
  return true;
}

DiscWatch::DiscWatch(QWidget& window) : window_(window) { window_.installEventFilter(this); }

// The watcher keeps a plain reference, so the window must outlive it.
DiscWatch::~DiscWatch() { window_.removeEventFilter(this); }

void DiscWatch::Clear() {
  shapes.clear();
  radii.clear();
  painted_ = false;
}

bool DiscWatch::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &window_ && event->type() == QEvent::Paint && !rendering) {
    const QRegion shape = window_.mask();
    // The first paint after construction or Clear is only remembered for comparison and enters
    // neither list.
    if (painted_ && shape != last_) {
      shapes.push_back(shape);
      radii.push_back(DiscRadius(window_));
      if (on_disc) on_disc(radii.back());
    }
    painted_ = true;
    last_ = shape;
  }
  return QObject::eventFilter(watched, event);
}
