// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/window/Shapes.h"

#include <QEvent>
#include <QPainterPath>
#include <QVariant>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

// Xlib last: its macros (Bool, Status, None) clash with the toolkit's names.
#include "platform/window/X11Support.h"
#include <X11/extensions/shape.h>

namespace ws {

using x11::X11Display;

QRegion EllipticRegion(int x1, int y1, int x2, int y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const int w = x2 - x1;
  const int h = y2 - y1;
  if (w <= 0 || h <= 0) return {};
  // A pixel belongs to the shape when its centre lies inside the ellipse
  // inscribed in the box; one span per row keeps the region exact at the
  // small sizes of the desktop button.
  const double rx = w / 2.0;
  const double ry = h / 2.0;
  const double cx = x1 + rx;
  const double cy = y1 + ry;
  std::vector<QRect> rows;
  rows.reserve(static_cast<size_t>(h));
  for (int y = y1; y < y2; ++y) {
    const double dy = (y + 0.5 - cy) / ry;
    const double q = 1.0 - dy * dy;
    if (q < 0) continue;
    const double half = rx * std::sqrt(q);
    const int left = static_cast<int>(std::ceil(cx - half - 0.5));
    const int right = static_cast<int>(std::floor(cx + half - 0.5));
    if (right < left) continue;
    rows.emplace_back(left, y, right - left + 1, 1);
  }
  QRegion region;
  region.setRects(rows.data(), static_cast<int>(rows.size()));
  return region;
}

void FlushWindowSystem() {
  if (Display* dpy = X11Display()) XFlush(dpy);
}

void SetWindowRegion(QWidget* w, const QRegion& region, bool flush) {
  w->setMask(region);
  if (flush) FlushWindowSystem();
}

namespace {

const char kShapeBoxes[] = "tickwell_shape_boxes";

QRegion EllipsesAt(const std::vector<QRect>& boxes, qreal ratio) {
  QRegion region;
  for (const QRect& b : boxes) {
    region += EllipticRegion(qRound(b.left() * ratio), qRound(b.top() * ratio),
                             qRound((b.left() + b.width()) * ratio),
                             qRound((b.top() + b.height()) * ratio));
  }
  return region;
}

// The boxes SetEllipticShape gave a widget; none when it gave none.
std::vector<QRect> StoredBoxes(const QWidget* w) {
  std::vector<QRect> boxes;
  for (const QVariant& v : w->property(kShapeBoxes).toList()) boxes.push_back(v.toRect());
  return boxes;
}

// A child widget's mask. At a device pixel ratio above 1 it holds every
// logical pixel that the ellipses at device pixels touch: the painting is
// cut to the device pixels by DeviceClip, within the mask.
void ApplyChildShape(QWidget* w) {
  const std::vector<QRect> boxes = StoredBoxes(w);
  const double ratio = DeviceRatio(w);
  if (ratio == 1.0) {
    w->setMask(EllipsesAt(boxes, 1.0));
    return;
  }
  std::vector<QRect> cover;
  for (const QRect& r : EllipsesAt(boxes, ratio)) {
    const int left = static_cast<int>(std::floor(r.left() / ratio));
    const int top = static_cast<int>(std::floor(r.top() / ratio));
    const int right = static_cast<int>(std::ceil((r.right() + 1) / ratio));
    const int bottom = static_cast<int>(std::ceil((r.bottom() + 1) / ratio));
    cover.emplace_back(QPoint(left, top), QPoint(right - 1, bottom - 1));
  }
  QRegion mask;
  for (const QRect& r : cover) mask += r;
  w->setMask(mask);
}

// Cuts the native window at its device pixels.
void ApplyDeviceShape(QWidget* w) {
  if (!w->isWindow()) {
    ApplyChildShape(w);
    return;
  }
  Display* dpy = X11Display();
  QWindow* window = w->windowHandle();
  if (!dpy || !window || !window->handle()) return;
  if (!w->property(kShapeBoxes).isValid()) return;
  const qreal ratio = window->devicePixelRatio();
  if (ratio == 1.0) return;  // the toolkit's own shape is exact
  const QRegion region = EllipsesAt(StoredBoxes(w), ratio);
  std::vector<XRectangle> rects;
  for (const QRect& r : region) {
    rects.push_back({static_cast<short>(r.x()), static_cast<short>(r.y()),
                     static_cast<unsigned short>(r.width()),
                     static_cast<unsigned short>(r.height())});
  }
  XShapeCombineRectangles(dpy, static_cast<Window>(window->winId()), ShapeBounding, 0, 0,
                          rects.data(), static_cast<int>(rects.size()), ShapeSet, YXBanded);
}

// Applies a widget's device shape again whenever the toolkit may have set
// its own or the device pixels may have changed: when the widget is shown,
// and when its window moves to another screen.
class DeviceShapeKeeper : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* w = qobject_cast<QWidget*>(watched);
    if (w && (event->type() == QEvent::Show || event->type() == QEvent::ScreenChangeInternal)) {
      ApplyDeviceShape(w);
    }
    return false;
  }
};

DeviceShapeKeeper& Keeper() {
  static DeviceShapeKeeper keeper;
  return keeper;
}

}  // namespace

double DeviceRatio(const QWidget* w) {
  const double ratio = w ? w->devicePixelRatioF() : 1.0;
  constexpr double kMost = 16.0;
  return std::isfinite(ratio) && ratio > 0 && ratio <= kMost ? ratio : 1.0;
}

int DevicePixels(int logical, const QWidget* w) {
  return std::max(1, static_cast<int>(std::lround(logical * DeviceRatio(w))));
}

void SetEllipticShape(QWidget* w, const std::vector<QRect>& boxes, bool flush) {
  if (w->isWindow()) w->setMask(EllipsesAt(boxes, 1.0));
  QVariantList stored;
  for (const QRect& b : boxes) stored.push_back(b);
  const bool first = !w->property(kShapeBoxes).isValid();
  w->setProperty(kShapeBoxes, stored);
  if (first) w->installEventFilter(&Keeper());
  ApplyDeviceShape(w);
  if (flush) FlushWindowSystem();
}

std::optional<QPainterPath> DeviceClip(const QWidget* w) {
  const double ratio = DeviceRatio(w);
  if (ratio == 1.0) return std::nullopt;
  // The widget's own shape and those of the children it lies in, at device
  // pixels from the widget's corner.
  std::optional<QRegion> clip;
  for (const QWidget* a = w; a && !a->isWindow(); a = a->parentWidget()) {
    const std::vector<QRect> boxes = StoredBoxes(a);
    if (boxes.empty()) continue;
    const QPointF offset = QPointF(w->mapFrom(a, QPoint(0, 0))) * ratio;
    const QRegion region = EllipsesAt(boxes, ratio).translated(offset.toPoint());
    clip = clip ? clip->intersected(region) : region;
  }
  if (!clip) return std::nullopt;
  QPainterPath path;
  for (const QRect& r : *clip) {
    path.addRect(r.x() / ratio, r.y() / ratio, r.width() / ratio, r.height() / ratio);
  }
  return path;
}

bool InsideShape(const QWidget* w, QPoint p) {
  const std::vector<QRect> boxes = StoredBoxes(w);
  return boxes.empty() || EllipsesAt(boxes, 1.0).contains(p);
}

}  // namespace ws
