#include "platform/WindowServices.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QVariant>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

// Xlib last: its macros (Bool, Status, None) clash with the toolkit's names.
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

namespace ws {
namespace {

std::vector<QRect> g_monitor_override;
QPointer<const QWidget> g_anchor;

// The squared distance from a point to the nearest pixel of a rectangle.
long long DistanceSquared(QPoint p, const QRect& r) {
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

Display* X11Display() {
  if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
    return x11->display();
  return nullptr;
}

// Asks the window manager to add or remove the "above" state of a mapped
// window (EWMH _NET_WM_STATE); the toolkit's own flag covers windows that are
// not mapped yet.
void SendAboveState(QWidget* w, bool on) {
  Display* dpy = X11Display();
  if (!dpy || !w->isVisible()) return;
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = static_cast<Window>(w->winId());
  ev.xclient.message_type = XInternAtom(dpy, "_NET_WM_STATE", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = on ? 1 : 0;  // _NET_WM_STATE_ADD / _REMOVE
  ev.xclient.data.l[1] = static_cast<long>(XInternAtom(dpy, "_NET_WM_STATE_ABOVE", False));
  ev.xclient.data.l[2] = 0;
  ev.xclient.data.l[3] = 2;  // source: pager-like request, honoured without a timestamp
  XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &ev);
  XFlush(dpy);
}

// Adds WM_TAKE_FOCUS to the window's WM_PROTOCOLS or removes it. Window
// managers read the list when they take the window in and again when it
// changes.
void SetTakeFocusProtocol(QWidget* w, bool on) {
  Display* dpy = X11Display();
  const WId id = w->internalWinId();
  if (!dpy || !id) return;
  const Atom take_focus = XInternAtom(dpy, "WM_TAKE_FOCUS", False);
  Atom* protocols = nullptr;
  int count = 0;
  std::vector<Atom> kept;
  if (XGetWMProtocols(dpy, static_cast<Window>(id), &protocols, &count)) {
    for (int i = 0; i < count; ++i)
      if (protocols[i] != take_focus) kept.push_back(protocols[i]);
    XFree(protocols);
  }
  if (on) kept.push_back(take_focus);
  XSetWMProtocols(dpy, static_cast<Window>(id), kept.data(), static_cast<int>(kept.size()));
  XFlush(dpy);
}

// Drops WM_TAKE_FOCUS from each native window the toolkit makes for a
// widget that does not take the focus (it offers the protocol on every
// window it makes), before the window is first mapped.
class FocusRefusal : public QObject {
 public:
  explicit FocusRefusal(QWidget* w) : QObject(w) { w->installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The show event comes once the native window exists, before it maps.
    if (event->type() == QEvent::Show) {
      auto* w = static_cast<QWidget*>(watched);
      if (w->internalWinId() != done_ && !AcceptsFocus(w)) {
        SetTakeFocusProtocol(w, false);
        done_ = w->internalWinId();
      }
    }
    return false;
  }
  void Forget() { done_ = 0; }

 private:
  WId done_ = 0;  // the native window already without the protocol
};

}  // namespace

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

QPoint ScreenPosition(const QWidget* w) {
  Display* dpy = X11Display();
  const WId id = w->internalWinId();
  if (!dpy || !id || !w->isWindow()) return w->pos();
  int x = 0, y = 0;
  Window child = 0;
  if (!XTranslateCoordinates(dpy, static_cast<Window>(id), DefaultRootWindow(dpy), 0, 0, &x, &y,
                             &child))
    return w->pos();
  return LogicalFromDevice({x, y});
}

QPoint LogicalFromDevice(QPoint device) {
  if (!qGuiApp) return device;
  const QScreen* best = nullptr;
  long long best_distance = std::numeric_limits<long long>::max();
  for (const QScreen* screen : QGuiApplication::screens()) {
    const long long d = DistanceSquared(device, DeviceRect(screen));
    if (d < best_distance) {
      best = screen;
      best_distance = d;
    }
  }
  if (!best) return device;
  const QPoint origin = best->geometry().topLeft();
  const QPointF relative = QPointF(device - origin) / best->devicePixelRatio();
  return origin + relative.toPoint();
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

void SetTopMost(QWidget* w, bool on) {
  Qt::WindowFlags flags = w->windowFlags();
  flags.setFlag(Qt::WindowStaysOnTopHint, on);
  // Changing the widget's flags the ordinary way would hide and re-create a
  // visible window; tell the native window instead.
  w->overrideWindowFlags(flags);
  if (QWindow* win = w->windowHandle()) win->setFlags(flags);
  SendAboveState(w, on);
  if (on && w->isVisible()) w->raise();
}

bool IsTopMost(const QWidget* w) { return w->windowFlags().testFlag(Qt::WindowStaysOnTopHint); }

void SetAcceptsFocus(QWidget* w, bool on) {
  Qt::WindowFlags flags = w->windowFlags();
  flags.setFlag(Qt::WindowDoesNotAcceptFocus, !on);
  // As for the top-most state: the native window is told, not re-created.
  w->overrideWindowFlags(flags);
  if (QWindow* win = w->windowHandle()) win->setFlags(flags);
  FocusRefusal* refusal = nullptr;
  for (QObject* child : w->children())
    if ((refusal = dynamic_cast<FocusRefusal*>(child))) break;
  if (!refusal) refusal = new FocusRefusal(w);
  refusal->Forget();
  SetTakeFocusProtocol(w, on);
}

bool AcceptsFocus(const QWidget* w) {
  return !w->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus);
}

void MakeToolWindow(QWidget* w) {
  w->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint |
                    (w->windowFlags() & Qt::WindowStaysOnTopHint));
  SetAcceptsFocus(w, false);
}

void MakeGlanceWindow(QWidget* w) {
  w->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint |
                    (w->windowFlags() & Qt::WindowStaysOnTopHint));
  w->setAttribute(Qt::WA_ShowWithoutActivating);
  SetAcceptsFocus(w, false);
}

bool StartInteractiveMove(QWidget* w) {
  QWindow* win = w->windowHandle();
  if (!win) return false;
  // The move starts from the toolkit's record of where the window is, which
  // can lag behind the window manager's placing: with a stale record the
  // window would jump by its own distance from the corner of the screen.
  const QPoint real = ScreenPosition(w);
  if (win->position() != real) win->setPosition(real);
  return win->startSystemMove();
}

int CaptionHeight(const QWidget* window) {
  if (window && window->isWindow() && window->isVisible())
    return window->geometry().y() - window->frameGeometry().y();
  const QStyle* style = window ? window->style() : QApplication::style();
  return style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
}

std::vector<QRect> Monitors() {
  if (!g_monitor_override.empty()) return g_monitor_override;
  std::vector<QRect> monitors;
  if (!qGuiApp) return monitors;
  const QScreen* primary = QGuiApplication::primaryScreen();
  if (primary) monitors.push_back(primary->geometry());
  for (const QScreen* screen : QGuiApplication::screens()) {
    if (screen != primary) monitors.push_back(screen->geometry());
  }
  return monitors;
}

void SetScreenAnchor(const QWidget* w) { g_anchor = w; }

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
    const long long area = overlap.isEmpty() ? 0 : 1LL * overlap.width() * overlap.height();
    if (area > best_area) {
      best = m;
      best_area = area;
    }
  }
  if (best_area > 0) return best;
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
    if (m.intersects(box)) return place;
  }
  const QRect m = MonitorHolding(box, monitors);
  if (m.isEmpty()) return place;
  if (box.left() > m.right()) place.setX(m.left() + m.width() - margin);
  if (box.right() < m.left()) place.setX(m.left());
  if (box.top() > m.bottom()) place.setY(m.top() + m.height() - margin);
  if (box.bottom() < m.top()) place.setY(m.top());
  return place;
}

QRect ScreenRect() {
  const std::vector<QRect> monitors = Monitors();
  if (monitors.empty()) return {};
  if (g_anchor) return MonitorHolding(g_anchor->geometry(), monitors);
  return monitors.front();
}

QSize ScreenSize() { return ScreenRect().size(); }

QPoint CentredOnScreen(QSize size) {
  const QRect s = ScreenRect();
  return {s.x() + (s.width() - size.width()) / 2, s.y() + (s.height() - size.height()) / 2};
}

void OverrideMonitors(std::vector<QRect> monitors) { g_monitor_override = std::move(monitors); }

void OverrideScreenSize(QSize size) {
  if (size.isEmpty()) {
    g_monitor_override.clear();
  } else {
    g_monitor_override = {QRect(QPoint(0, 0), size)};
  }
}

}  // namespace ws
