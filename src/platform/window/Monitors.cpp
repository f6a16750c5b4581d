// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/window/Monitors.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace ws {
namespace {

// The squared distance from a point to the nearest pixel of a rectangle.
long long DistanceSquared(QPoint p, const QRect& r) {
  // QRect's right() and bottom() are the last pixels inside, so a point within gives 0 on both
  // axes. With left 0 and width 1920, x = 1925 lies 1925 - 1919 = 6 pixels away.
  const long long dx = std::max({r.left() - p.x(), 0, p.x() - r.right()});
  const long long dy = std::max({r.top() - p.y(), 0, p.y() - r.bottom()});
  return dx * dx + dy * dy;
}

// The rectangle a monitor covers in the window system's device pixels: the
// toolkit keeps each monitor's top-left corner and divides its size by the
// device pixel ratio.
QRect DeviceRect(const QScreen* screen) {
  const QRect g = screen->geometry();
  const qreal ratio = screen->devicePixelRatio();
  return {g.topLeft(), QSize(qRound(g.width() * ratio), qRound(g.height() * ratio))};
}

}  // namespace

QPoint LogicalFromDevice(QPoint device) {
  if (!qGuiApp) return device;
  const QScreen* best = nullptr;
  long long best_distance = std::numeric_limits<long long>::max();
  for (const QScreen* screen : QGuiApplication::screens()) {
    const long long d = DistanceSquared(device, DeviceRect(screen));
    // A monitor that holds the point has distance 0; on a tie the earlier screen stays.
    if (d < best_distance) {
      best = screen;
      best_distance = d;
    }
  }
  if (!best) return device;
  const QPoint origin = best->geometry().topLeft();
  // Only the offset within the monitor is scaled, never its corner: with the corner at (1920, 0)
  // and ratio 2, device (2120, 100) becomes (1920 + 100, 0 + 50) = (2020, 50).
  const QPointF relative = QPointF(device - origin) / best->devicePixelRatio();
  return origin + relative.toPoint();
}

QRect MonitorHolding(const QRect& box, const std::vector<QRect>& monitors) {
  if (monitors.empty()) return {};
  const QPoint centre = box.center();
  for (const QRect& m : monitors) {
    if (m.contains(centre)) return m;
  }
  QRect best;
  long long best_area = 0;
  for (const QRect& m : monitors) {
    const QRect overlap = m.intersected(box);
    // 1LL makes the product 64-bit, so large rectangles cannot overflow int.
    const long long area = overlap.isEmpty() ? 0 : 1LL * overlap.width() * overlap.height();
    if (area > best_area) {
      best = m;
      best_area = area;
    }
  }
  if (best_area > 0) return best;
  // Reached only when the box overlaps no monitor; the distance is then measured from its centre.
  best = monitors.front();
  long long best_distance = DistanceSquared(centre, best);
  for (const QRect& m : monitors) {
    const long long d = DistanceSquared(centre, m);
    if (d < best_distance) {
      best = m;
      best_distance = d;
    }
  }
  return best;
}

QPoint KeepOnMonitors(const QRect& box, const std::vector<QRect>& monitors, int margin) {
  QPoint place = box.topLeft();
  for (const QRect& m : monitors) {
    // A single shared pixel is enough to leave the box alone.
    if (m.intersects(box)) return place;
  }
  const QRect m = MonitorHolding(box, monitors);
  if (m.isEmpty()) return place;
  // An axis on which the box still overlaps the monitor keeps its coordinate. For a monitor from 0
  // to 1919 and a margin of 50, a box starting at 2500 moves to 1870, leaving up to 50 pixels of
  // it in view.
  if (box.left() > m.right()) place.setX(m.left() + m.width() - margin);
  if (box.right() < m.left()) place.setX(m.left());
  if (box.top() > m.bottom()) place.setY(m.top() + m.height() - margin);
  if (box.bottom() < m.top()) place.setY(m.top());
  return place;
}

}  // namespace ws

// The widget is not owned: the QPointer turns null when it is destroyed, and passing null clears
// the anchor.
void Screens::SetAnchor(const QWidget* w) { anchor_ = w; }

QRect Screens::ScreenRect() const {
  const std::vector<QRect> monitors = Monitors();
  if (monitors.empty()) return {};
  if (anchor_)
    return ws::MonitorHolding(static_cast<const QWidget*>(anchor_.data())->geometry(), monitors);
  return monitors.front();
}

QSize Screens::ScreenSize() const { return ScreenRect().size(); }

QPoint Screens::CentredOnScreen(QSize size) const {
  const QRect s = ScreenRect();
  // A 1000-pixel window on an 800-pixel screen starts 100 pixels before its edge.
  return {s.x() + (s.width() - size.width()) / 2, s.y() + (s.height() - size.height()) / 2};
}

std::vector<QRect> SystemScreens::Monitors() const {
  std::vector<QRect> monitors;
  if (!qGuiApp) return monitors;
  const QScreen* primary = QGuiApplication::primaryScreen();
  // The primary goes first because ScreenRect falls back to the front entry; the loop then skips
  // it to avoid a duplicate.
  if (primary) monitors.push_back(primary->geometry());
  for (const QScreen* screen : QGuiApplication::screens()) {
    if (screen != primary) monitors.push_back(screen->geometry());
  }
  return monitors;
}
