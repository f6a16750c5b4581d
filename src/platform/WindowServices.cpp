// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/WindowServices.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <set>
#include <vector>

#include "platform/Desktop.h"

namespace {
// Xlib names an event Expose as well.
constexpr QEvent::Type kExposeEvent = QEvent::Expose;
}  // namespace

// Xlib last: its macros (Bool, Status, None) clash with the toolkit's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XI2proto.h>
#include <X11/extensions/shape.h>
#include <xcb/xcb.h>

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

// An EWMH request about a window to the window manager, which takes it from
// the root window.
void SendToWindowManager(Display* dpy, Window w, const char* message, long l0, long l1 = 0,
                         long l2 = 0, long l3 = 0) {
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = w;
  ev.xclient.message_type = XInternAtom(dpy, message, False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = l0;
  ev.xclient.data.l[1] = l1;
  ev.xclient.data.l[2] = l2;
  ev.xclient.data.l[3] = l3;
  XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &ev);
}

// Source indication of the requests: a pager acting for the user, which
// window managers honour without a timestamp.
constexpr long kSourcePager = 2;

// Whether the running window manager takes GNOME's layer requests
// (_WIN_LAYER among the root window's _WIN_PROTOCOLS), as IceWM does.
bool TakesLayerRequests(Display* dpy) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool found = false;
  if (XGetWindowProperty(dpy, DefaultRootWindow(dpy), XInternAtom(dpy, "_WIN_PROTOCOLS", False), 0,
                         64, False, XA_ATOM, &type, &format, &count, &after, &data) == Success &&
      type == XA_ATOM && format == 32 && data) {
    const Atom layer = XInternAtom(dpy, "_WIN_LAYER", False);
    const auto* atoms = reinterpret_cast<const unsigned long*>(data);
    for (unsigned long i = 0; i < count && !found; ++i) found = atoms[i] == layer;
  }
  if (data) XFree(data);
  return found;
}

// GNOME's layer of ordinary windows.
constexpr long kNormalLayer = 4;

// Asks the window manager to add or remove the "above" state of a mapped
// window (EWMH _NET_WM_STATE); the toolkit's own flag covers windows that are
// not mapped yet. IceWM puts a window mapped with the above state in its
// "on top" layer as the layer the window asked for, which no later
// _NET_WM_STATE request changes (a removal leaves the window, and its above
// state, as they were); it takes the window back to the ordinary layer
// when asked for that layer itself.
void SendAboveState(QWidget* w, bool on) {
  Display* dpy = X11Display();
  if (!dpy || !w->isVisible()) return;
  const auto id = static_cast<Window>(w->winId());
  SendToWindowManager(dpy, id, "_NET_WM_STATE",
                      on ? 1 : 0,  // _NET_WM_STATE_ADD / _REMOVE
                      static_cast<long>(XInternAtom(dpy, "_NET_WM_STATE_ABOVE", False)), 0,
                      kSourcePager);
  if (!on && TakesLayerRequests(dpy))
    SendToWindowManager(dpy, id, "_WIN_LAYER", kNormalLayer, CurrentTime);
  XFlush(dpy);
}

// _NET_WM_DESKTOP of a window on every workspace.
constexpr unsigned long kEveryDesktop = 0xFFFFFFFFul;
// Marks the widgets that show on every workspace.
const char kEveryDesktopProperty[] = "tickwell_every_desktop";

// A single 32-bit value of a window's property of the given type (a
// cardinal, a window id); none when it is missing or of another kind.
std::optional<unsigned long> CardinalProperty(Display* dpy, Window w, const char* name,
                                              Atom wanted = XA_CARDINAL) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::optional<unsigned long> value;
  if (XGetWindowProperty(dpy, w, XInternAtom(dpy, name, False), 0, 1, False, wanted, &type,
                         &format, &count, &after, &data) == Success &&
      type == wanted && format == 32 && count == 1)
    value = reinterpret_cast<const unsigned long*>(data)[0] & 0xFFFFFFFFul;
  if (data) XFree(data);
  return value;
}

// Whether a top-level widget is a window that task lists could show: menus,
// tooltips and the like never are.
bool TakesDesktopStates(const QWidget* w) {
  if (!w->isWindow()) return false;
  const Qt::WindowType type = w->windowType();
  return type != Qt::Popup && type != Qt::ToolTip && type != Qt::Desktop;
}

// The name the running window manager gives itself (EWMH: the
// _NET_WM_NAME of the window that _NET_SUPPORTING_WM_CHECK names), empty
// without one.
QByteArray WindowManagerName(Display* dpy) {
  const std::optional<unsigned long> check =
      CardinalProperty(dpy, DefaultRootWindow(dpy), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
  if (!check) return {};
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  QByteArray name;
  if (XGetWindowProperty(dpy, static_cast<Window>(*check), XInternAtom(dpy, "_NET_WM_NAME", False),
                         0, 64, False, XInternAtom(dpy, "UTF8_STRING", False), &type, &format,
                         &count, &after, &data) == Success &&
      format == 8 && data)
    name = QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(count));
  if (data) XFree(data);
  return name;
}

// mutter (GNOME) keeps every dialog without a parent window in its task
// list and window switcher, whatever the dialog's skip-taskbar state says;
// it honours the state for ordinary windows. Under mutter the program's
// dialogs are therefore ordinary windows to the window manager (still modal
// to the program, with the same frame but no maximize button, their size
// being fixed). A dialog cannot be made transient for the button instead:
// mutter would keep the button on the dialog's workspace only.
bool DialogsAreOrdinaryWindows(Display* dpy) {
  const QByteArray name = WindowManagerName(dpy);
  return name == "GNOME Shell" || name == "Mutter";
}

// Gives a window's native window the skip-taskbar and skip-pager states and
// its workspace: every one for the desktop accessories, the one in view for
// the other windows. An unmapped window (or one the window manager does not
// manage) gets the properties themselves, which the window manager reads
// when it takes the window in; the toolkit adds its own states to the list
// when it maps the window, keeping ours. A managed window that shows already
// is changed through the window manager, as EWMH asks.
void ApplyDesktopStates(QWidget* w) {
  Display* dpy = X11Display();
  QWindow* window = w->windowHandle();
  if (!dpy || !window || !window->handle()) return;
  const auto id = static_cast<Window>(window->winId());
  const std::optional<unsigned long> desktop =
      OnEveryDesktop(w) ? std::optional<unsigned long>(kEveryDesktop) : CurrentDesktop();
  const Atom skip[] = {XInternAtom(dpy, "_NET_WM_STATE_SKIP_TASKBAR", False),
                       XInternAtom(dpy, "_NET_WM_STATE_SKIP_PAGER", False)};
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(dpy, id, &attributes)) return;
  if (attributes.map_state != IsUnmapped && !attributes.override_redirect) {
    SendToWindowManager(dpy, id, "_NET_WM_STATE", 1, static_cast<long>(skip[0]),
                        static_cast<long>(skip[1]), kSourcePager);
    if (desktop)
      SendToWindowManager(dpy, id, "_NET_WM_DESKTOP", static_cast<long>(*desktop), kSourcePager);
    XFlush(dpy);
    return;
  }
  if (w->windowType() == Qt::Dialog && DialogsAreOrdinaryWindows(dpy)) {
    const Atom normal = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE_NORMAL", False);
    XChangeProperty(dpy, id, XInternAtom(dpy, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&normal), 1);
  }
  const Atom state = XInternAtom(dpy, "_NET_WM_STATE", False);
  std::vector<unsigned long> states;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(dpy, id, state, 0, 1024, False, XA_ATOM, &type, &format, &count, &after,
                         &data) == Success &&
      type == XA_ATOM && format == 32) {
    const auto* atoms = reinterpret_cast<const unsigned long*>(data);
    states.assign(atoms, atoms + count);
  }
  if (data) XFree(data);
  std::vector<Atom> wanted(std::begin(skip), std::end(skip));
  // xfwm4 takes a _NET_WM_DESKTOP of 0xFFFFFFFF found on a new window for a
  // workspace number, and puts the window on its last workspace; the sticky
  // state it honours from the first map. Other window managers read it as
  // "on every workspace" too, or leave it be.
  if (OnEveryDesktop(w)) wanted.push_back(XInternAtom(dpy, "_NET_WM_STATE_STICKY", False));
  for (const Atom a : wanted)
    if (std::find(states.begin(), states.end(), a) == states.end()) states.push_back(a);
  XChangeProperty(dpy, id, state, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(states.data()),
                  static_cast<int>(states.size()));
  if (desktop) {
    const unsigned long value = *desktop;
    XChangeProperty(dpy, id, XInternAtom(dpy, "_NET_WM_DESKTOP", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&value), 1);
  }
  XFlush(dpy);
}

// The widget of a native window the keeper watches.
const char kWidgetProperty[] = "tickwell_widget";

// Asks the window manager to show a window that it has taken in on every
// workspace, when it has put it on one.
void AskForEveryDesktop(QWidget* w) {
  Display* dpy = X11Display();
  QWindow* window = w->windowHandle();
  if (!dpy || !window || !window->handle()) return;
  const auto id = static_cast<Window>(window->winId());
  const std::optional<unsigned long> desktop = CardinalProperty(dpy, id, "_NET_WM_DESKTOP");
  if (!desktop || *desktop == kEveryDesktop) return;
  SendToWindowManager(dpy, id, "_NET_WM_DESKTOP", static_cast<long>(kEveryDesktop), kSourcePager);
  XFlush(dpy);
}

// Writes the desktop states before each map: the show event comes once the
// native window exists (a new one after a re-creation), before the toolkit
// maps it. Watches single widgets (those on every workspace) or, installed
// on the application, every other top-level window.
//
// Some window managers put a window on the workspace in view whatever it
// asks for when they take it in (KWin does while it has a single desktop),
// so a window on every workspace asks again, through the window manager,
// once it is exposed: by then the window manager has taken it in.
class DesktopStateKeeper : public QObject {
 public:
  explicit DesktopStateKeeper(bool every_window) : every_window_(every_window) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && !event->spontaneous()) {
      auto* w = qobject_cast<QWidget*>(watched);
      if (w && TakesDesktopStates(w) && (!every_window_ || !OnEveryDesktop(w))) {
        ApplyDesktopStates(w);
        if (QWindow* window = w->windowHandle(); window && OnEveryDesktop(w)) {
          window->setProperty(kWidgetProperty, QVariant::fromValue<QObject*>(w));
          window->installEventFilter(this);
        }
      }
    } else if (event->type() == kExposeEvent) {
      auto* window = qobject_cast<QWindow*>(watched);
      auto* widget =
          window ? qobject_cast<QWidget*>(window->property(kWidgetProperty).value<QObject*>())
                 : nullptr;
      if (widget && window->isExposed()) AskForEveryDesktop(widget);
    }
    return false;
  }

 private:
  bool every_window_;  // installed on the application
};

DesktopStateKeeper& SingleWindowKeeper() {
  static DesktopStateKeeper keeper(false);
  return keeper;
}

// The window of the program that an X11 window id names, if any.
QWindow* ProgramWindow(unsigned long id) {
  for (QWindow* w : QGuiApplication::allWindows())
    if (w->handle() && w->winId() == id) return w;
  return nullptr;
}

// Whether the modal window keeps presses from another window of the program.
bool BlockedBy(const QWindow* modal, const QWindow* w) {
  if (w == modal || modal->isAncestorOf(w, QWindow::IncludeTransients)) return false;
  if (w->type() == Qt::Popup || w->type() == Qt::ToolTip) return false;
  if (modal->modality() == Qt::ApplicationModal) return true;
  // A window-modal dialog keeps them from the windows it is transient for.
  for (const QWindow* p = modal->transientParent(); p; p = p->transientParent())
    if (p == w || p->isAncestorOf(w)) return true;
  return false;
}

// Sees the X server's button presses before the toolkit does, which drops
// those on a window that a modal dialog blocks. The toolkit takes the mouse
// through the input extension (XI2) where the server has it, else as core
// events.
class BlockedPressWatch : public QAbstractNativeEventFilter {
 public:
  BlockedPressWatch() {
    int event = 0, error = 0;
    if (Display* dpy = X11Display())
      if (!XQueryExtension(dpy, "XInputExtension", &xinput_, &event, &error)) xinput_ = -1;
  }
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    std::optional<unsigned long> window;
    unsigned long time = 0;
    switch (event->response_type & 0x7f) {
      case XCB_BUTTON_PRESS: {
        const auto* press = static_cast<const xcb_button_press_event_t*>(message);
        window = press->event;
        time = press->time;
        break;
      }
      case XCB_GE_GENERIC: {
        const auto* device = static_cast<const xXIDeviceEvent*>(message);
        if (device->extension == xinput_ && device->evtype == XI_ButtonPress) {
          window = device->event;
          time = device->time;
        }
        break;
      }
      default:
        break;
    }
    // One press can come from the pointer and from the device behind it.
    if (!window || time == last_press_) return false;
    last_press_ = time;
    const QWindow* modal = QGuiApplication::modalWindow();
    const QWindow* pressed = modal ? ProgramWindow(*window) : nullptr;
    if (pressed && BlockedBy(modal, pressed)) {
      // After the toolkit has handled the press, outside its event dispatch.
      QMetaObject::invokeMethod(
          qApp, [] { BringModalDialogForward(); }, Qt::QueuedConnection);
    }
    return false;
  }

 private:
  int xinput_ = -1;               // the input extension's major opcode
  unsigned long last_press_ = 0;  // server time of the last press seen
};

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

namespace {

// Marks a window whose top-most state changed while it showed.
const char kTopMostChangedProperty[] = "tickwell_top_most_changed";

// Lets a hidden window's native window go: the widget makes a new one, with
// the flags it has then, when it next shows (after which the show event
// comes, as for the first one).
void DropNativeWindow(QWidget* w) {
  QWindow* win = w->windowHandle();
  win->destroy();
  win->setFlags(w->windowFlags());
}

// The toolkit makes a new native window for a window whose top-most hint
// changed, at its next showing, after the show event: what was written on
// the old one before its map (the desktop states, the focus protocols, the
// device shape) would not reach the new one. A window whose hint changed
// while it showed is therefore made again as soon as it hides, from the
// widget, so that its next showing starts afresh.
class TopMostRecreation : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* w = qobject_cast<QWidget*>(watched);
    if (w && event->type() == QEvent::Hide && !event->spontaneous() &&
        w->property(kTopMostChangedProperty).toBool()) {
      w->setProperty(kTopMostChangedProperty, false);
      DropNativeWindow(w);
    }
    return false;
  }
};

TopMostRecreation& Recreation() {
  static TopMostRecreation recreation;
  return recreation;
}

// How a window is kept above the others (see StackKeeper).
const char kKeptOnTopProperty[] = "tickwell_kept_on_top";
enum class KeptOnTop { kWhileTopMost = 1, kAlways = 2 };

// The child of the root window that holds a window (the window itself when
// nothing reparented it); none when it is gone.
Window TopLevelOf(Display* dpy, Window w) {
  for (;;) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(dpy, w, &root, &parent, &children, &count)) return 0;
    if (children) XFree(children);
    if (parent == root || parent == 0) return w;
    w = parent;
  }
}

// The window of the running window manager that owns the screen's ICCCM
// selection; none without one.
Window WindowManagerOwner(Display* dpy) {
  char name[32];
  std::snprintf(name, sizeof name, "WM_S%d", DefaultScreen(dpy));
  return XGetSelectionOwner(dpy, XInternAtom(dpy, name, False));
}

// Keeps windows above the others where nothing else does. A window manager
// stacks the windows it manages and keeps a top-most one above the others;
// no one stacks a window that bypasses it (the glance window), nor any
// window on a bare X server. Such a window is kept above the others by the
// program itself, woken by the X server only: the window hears when it
// becomes covered (VisibilityNotify), and is raised when what covers it is
// another program's window; the program's own windows stack as it shows
// them. Other programs' menus and tooltips (override-redirect windows) are
// left above it too; while one of them covers it, the
// program also hears of the other windows that map, move or are raised
// (the root window's SubstructureNotify), as a window raised under the menu
// changes nothing the covered window would hear of. The program's own kept
// windows keep their order among themselves, and its windows that lay above
// the raised one stay above it.
class StackKeeper : public QObject, public QAbstractNativeEventFilter {
 public:
  StackKeeper() {
    setParent(qApp);
    qApp->installNativeEventFilter(this);
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, [this] { Restack(); });
  }

  void Keep(QWidget* w, KeptOnTop how) {
    if (!w->property(kKeptOnTopProperty).isValid()) {
      w->installEventFilter(this);
      widgets_.push_back(w);
    }
    w->setProperty(kKeptOnTopProperty, static_cast<int>(how));
    Listen(w);
  }

  // Asks the X server for the window's visibility changes (the toolkit's own
  // event mask lacks them, and it sets its mask again when the window's flags
  // change), and looks at the window once more.
  void Listen(QWidget* w) {
    Display* dpy = X11Display();
    const WId id = w->internalWinId();
    if (!dpy || !id || !w->property(kKeptOnTopProperty).isValid()) return;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(dpy, static_cast<Window>(id), &attributes)) return;
    if (!(attributes.your_event_mask & VisibilityChangeMask))
      XSelectInput(dpy, static_cast<Window>(id), attributes.your_event_mask | VisibilityChangeMask);
    WatchRoot(dpy);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    // The show event comes once the native window exists (a new one after a
    // re-creation), before it maps.
    if (event->type() == QEvent::Show && !event->spontaneous()) {
      auto* w = static_cast<QWidget*>(watched);
      covered_.erase(w->internalWinId());
      Listen(w);
    } else if (event->type() == QEvent::Hide && !event->spontaneous()) {
      if (Display* dpy = X11Display()) WatchRoot(dpy);
    }
    return false;
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    Display* dpy = X11Display();
    if (!dpy) return false;
    const Window root = DefaultRootWindow(dpy);
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7f) {
      case XCB_VISIBILITY_NOTIFY: {
        const auto* change = static_cast<const xcb_visibility_notify_event_t*>(message);
        for (const QPointer<QWidget>& w : widgets_) {
          if (!w || w->internalWinId() != change->window) continue;
          if (change->state == XCB_VISIBILITY_UNOBSCURED) {
            covered_.erase(change->window);
          } else {
            covered_.insert(change->window);
            if (Kept(w)) RaiseIfCovered(w);
          }
          WatchRoot(dpy);
          break;
        }
        break;
      }
      // Another window mapped, moved or raised while a kept one is covered.
      case XCB_MAP_NOTIFY:
        if (static_cast<const xcb_map_notify_event_t*>(message)->event == root) Restack();
        break;
      case XCB_CONFIGURE_NOTIFY:
        if (static_cast<const xcb_configure_notify_event_t*>(message)->event == root) Restack();
        break;
      case XCB_CIRCULATE_NOTIFY:
        if (static_cast<const xcb_circulate_notify_event_t*>(message)->event == root) Restack();
        break;
      // The window manager has gone, or has given a window back to the root
      // window as it left: the windows are the program's to stack again.
      case XCB_DESTROY_NOTIFY:
        if (static_cast<const xcb_destroy_notify_event_t*>(message)->window == manager_) {
          manager_ = 0;
          Restack();
        }
        break;
      case XCB_REPARENT_NOTIFY:
        if (static_cast<const xcb_reparent_notify_event_t*>(message)->parent == root) Restack();
        break;
      default:
        break;
    }
    return false;
  }

 private:
  static bool Kept(const QWidget* w) {
    const auto how = static_cast<KeptOnTop>(w->property(kKeptOnTopProperty).toInt());
    return w->isVisible() && (how == KeptOnTop::kAlways || IsTopMost(w));
  }

  // Whether the program stacks the window itself (no window manager does),
  // as the child of the root window that it is.
  bool StackedHere(Display* dpy, Window id) {
    const Window top = TopLevelOf(dpy, id);
    XWindowAttributes attributes{};
    if (!top || !XGetWindowAttributes(dpy, top, &attributes)) return false;
    if (attributes.override_redirect) return true;
    if (top != id) return false;  // in a window manager's frame
    // A window manager that does not reparent windows is watched, so that
    // they are stacked here again once it has gone.
    const Window manager = WindowManagerOwner(dpy);
    if (manager && manager != manager_) {
      manager_ = manager;
      XSelectInput(dpy, manager, StructureNotifyMask);
    }
    return manager == 0;
  }

  // Hears of the other windows while a window that the program stacks is
  // kept on top and covered, and not otherwise.
  void WatchRoot(Display* dpy) {
    bool wanted = false;
    for (const QPointer<QWidget>& w : widgets_) {
      if (!w || !Kept(w) || !covered_.count(w->internalWinId())) continue;
      if (StackedHere(dpy, static_cast<Window>(w->internalWinId()))) wanted = true;
    }
    if (wanted == watching_root_) return;
    const Window root = DefaultRootWindow(dpy);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(dpy, root, &attributes)) return;
    XSelectInput(dpy, root,
                 wanted ? attributes.your_event_mask | SubstructureNotifyMask
                        : attributes.your_event_mask & ~SubstructureNotifyMask);
    XFlush(dpy);
    watching_root_ = wanted;
  }

  // Two programs that each keep their window above the other's would raise
  // them in turn for ever: past a burst of raises the next waits a second.
  bool RaiseAllowed() {
    constexpr int kBurst = 20;
    constexpr int kBurstMs = 1000;
    if (!burst_.isValid() || burst_.elapsed() > kBurstMs) {
      burst_.start();
      raises_ = 0;
    }
    if (++raises_ <= kBurst) return true;
    if (!retry_.isActive()) retry_.start(kBurstMs);
    return false;
  }

  void Restack() {
    Display* dpy = X11Display();
    if (!dpy) return;
    for (const QPointer<QWidget>& w : widgets_)
      if (w && Kept(w)) RaiseIfCovered(w);
    WatchRoot(dpy);
  }

  void RaiseIfCovered(QWidget* w) {
    Display* dpy = X11Display();
    if (!dpy || !w->internalWinId()) return;
    const auto id = static_cast<Window>(w->internalWinId());
    if (!StackedHere(dpy, id)) return;
    const Window top = TopLevelOf(dpy, id);
    XWindowAttributes mine{};
    if (!top || !XGetWindowAttributes(dpy, top, &mine)) return;
    // The program's windows, and those of them kept on top, as children of
    // the root window.
    std::vector<Window> own, kept;
    for (QWindow* window : QGuiApplication::allWindows()) {
      if (!window->handle() || !window->isVisible()) continue;
      own.push_back(TopLevelOf(dpy, static_cast<Window>(window->winId())));
    }
    for (const QPointer<QWidget>& k : widgets_)
      if (k && Kept(k) && k->internalWinId())
        kept.push_back(TopLevelOf(dpy, static_cast<Window>(k->internalWinId())));
    const auto holds = [](const std::vector<Window>& list, Window x) {
      return std::find(list.begin(), list.end(), x) != list.end();
    };
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count)) return;
    // Bottom to top: the windows above this one, the highest of them that
    // covers it and counts, and the program's windows below that one.
    const QRect place(mine.x, mine.y, mine.width, mine.height);
    std::vector<Window> own_seen, own_below_cover;
    Window cover = 0;
    const Window* const end = children + count;
    for (const Window* c = std::find(static_cast<const Window*>(children), end, top); c != end;
         ++c) {
      if (*c == top) continue;
      // The program's own windows stack as it shows them (a dialog opened
      // over the clock shows above it).
      if (holds(own, *c)) {
        own_seen.push_back(*c);
        continue;
      }
      XWindowAttributes a{};
      if (!XGetWindowAttributes(dpy, *c, &a) || a.map_state != IsViewable || a.override_redirect)
        continue;
      if (place.intersects(
              QRect(a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width))) {
        cover = *c;
        own_below_cover = own_seen;
      }
    }
    if (children) XFree(children);
    if (!cover || !RaiseAllowed()) return;
    // Just above the window that covers it: what lies higher (another
    // program's menu) stays above it. The program's windows that lay between
    // follow in their order (a menu open over the button, the clock over
    // it); under a window manager only those that bypass it.
    XWindowChanges changes{};
    changes.sibling = cover;
    changes.stack_mode = Above;
    XConfigureWindow(dpy, top, CWSibling | CWStackMode, &changes);
    changes.sibling = top;
    for (const Window c : own_below_cover) {
      XWindowAttributes a{};
      if (c == cover || !XGetWindowAttributes(dpy, c, &a)) continue;
      if (!a.override_redirect && !(holds(kept, c) && StackedHere(dpy, c))) continue;
      XConfigureWindow(dpy, c, CWSibling | CWStackMode, &changes);
      changes.sibling = c;
    }
    XFlush(dpy);
  }

  std::vector<QPointer<QWidget>> widgets_;
  std::set<WId> covered_;  // kept windows the X server last called covered
  bool watching_root_ = false;
  Window manager_ = 0;  // the window manager's window watched for its end
  QElapsedTimer burst_;
  int raises_ = 0;
  QTimer retry_;
};

StackKeeper* Stacking() {
  static QPointer<StackKeeper> keeper;
  if (!keeper && qApp) keeper = new StackKeeper;
  return keeper;
}

}  // namespace

void SetTopMost(QWidget* w, bool on) {
  Qt::WindowFlags flags = w->windowFlags();
  const bool changed = flags.testFlag(Qt::WindowStaysOnTopHint) != on;
  flags.setFlag(Qt::WindowStaysOnTopHint, on);
  QWindow* win = w->windowHandle();
  const bool native = w->isWindow() && win && win->handle();
  if (changed && native && !w->isVisible()) {
    // A hidden window starts afresh (see TopMostRecreation).
    w->overrideWindowFlags(flags);
    DropNativeWindow(w);
    return;
  }
  // Changing the widget's flags the ordinary way would hide and re-create a
  // visible window; tell the native window instead.
  w->overrideWindowFlags(flags);
  if (win) win->setFlags(flags);
  if (changed && native) {
    if (!w->property(kTopMostChangedProperty).isValid()) w->installEventFilter(&Recreation());
    w->setProperty(kTopMostChangedProperty, true);
  }
  SendAboveState(w, on);
  if (w->isWindow() && (on || w->property(kKeptOnTopProperty).isValid()))
    if (StackKeeper* keeper = Stacking()) {
      if (!w->property(kKeptOnTopProperty).isValid()) keeper->Keep(w, KeptOnTop::kWhileTopMost);
      keeper->Listen(w);
    }
  if (on && w->isVisible()) w->raise();
}

bool IsTopMost(const QWidget* w) { return w->windowFlags().testFlag(Qt::WindowStaysOnTopHint); }

void SetAcceptsFocus(QWidget* w, bool on) {
  Qt::WindowFlags flags = w->windowFlags();
  flags.setFlag(Qt::WindowDoesNotAcceptFocus, !on);
  // As for the top-most state: the native window is told, not re-created.
  w->overrideWindowFlags(flags);
  if (QWindow* win = w->windowHandle()) win->setFlags(flags);
  if (w->property(kKeptOnTopProperty).isValid())
    if (StackKeeper* keeper = Stacking()) keeper->Listen(w);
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
  ShowOnEveryDesktop(w);
  KeepAskingToBeMapped(w);
}

namespace {

// See KeepAskingToBeMapped.
class MapWatch : public QObject {
 public:
  explicit MapWatch(QWidget* w) : QObject(w), widget_(w) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { Look(); });
    w->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show && !event->spontaneous()) {
      wait_ms_ = kFirstLookMs;
      timer_.start(wait_ms_);
    } else if (event->type() == QEvent::Hide && !event->spontaneous()) {
      timer_.stop();
    }
    return false;
  }

 private:
  static constexpr int kFirstLookMs = 1000;
  static constexpr int kLastLookMs = 8000;

  void Look() {
    Display* dpy = X11Display();
    const WId id = widget_->internalWinId();
    if (!dpy || !id || !widget_->isVisible()) return;
    const auto window = static_cast<Window>(id);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(dpy, window, &attributes) || attributes.map_state != IsUnmapped ||
        attributes.override_redirect)
      return;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom wm_state = XInternAtom(dpy, "WM_STATE", False);
    const bool managed = XGetWindowProperty(dpy, window, wm_state, 0, 2, False, AnyPropertyType,
                                            &type, &format, &count, &after, &data) == Success &&
                         type != None;
    if (data) XFree(data);
    if (managed) return;
    std::fprintf(stderr,
                 "tickwell: window \"%s\" still not shown by the window manager after %d ms; "
                 "asking again\n",
                 qPrintable(widget_->windowTitle()), wait_ms_);
    XMapWindow(dpy, window);
    XFlush(dpy);
    if (wait_ms_ >= kLastLookMs) return;
    wait_ms_ *= 2;
    timer_.start(wait_ms_);
  }

  QWidget* widget_;
  QTimer timer_;
  int wait_ms_ = kFirstLookMs;
};

}  // namespace

void KeepAskingToBeMapped(QWidget* w) {
  for (QObject* child : w->children())
    if (dynamic_cast<MapWatch*>(child)) return;
  new MapWatch(w);
}

void MakeGlanceWindow(QWidget* w) {
  w->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint |
                    (w->windowFlags() & Qt::WindowStaysOnTopHint));
  w->setAttribute(Qt::WA_ShowWithoutActivating);
  if (StackKeeper* keeper = Stacking()) keeper->Keep(w, KeptOnTop::kAlways);
  SetAcceptsFocus(w, false);
  ShowOnEveryDesktop(w);
}

void ShowOnEveryDesktop(QWidget* w) {
  if (OnEveryDesktop(w)) return;
  w->setProperty(kEveryDesktopProperty, true);
  w->installEventFilter(&SingleWindowKeeper());
  if (w->isVisible()) ApplyDesktopStates(w);
}

bool OnEveryDesktop(const QWidget* w) { return w->property(kEveryDesktopProperty).toBool(); }

void KeepWindowsOutOfTaskLists() {
  static DesktopStateKeeper* keeper = nullptr;
  if (keeper || !qApp) return;
  keeper = new DesktopStateKeeper(true);
  keeper->setParent(qApp);
  qApp->installEventFilter(keeper);
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && TakesDesktopStates(w) && !OnEveryDesktop(w)) ApplyDesktopStates(w);
}

void RaiseModalDialogOnBlockedPress() {
  static BlockedPressWatch* watch = nullptr;
  if (watch || !qApp) return;
  watch = new BlockedPressWatch;
  qApp->installNativeEventFilter(watch);
}

bool BringModalDialogForward() {
  QWidget* modal = QApplication::activeModalWidget();
  if (!modal || !modal->isVisible()) return false;
  Display* dpy = X11Display();
  if (!dpy || !modal->internalWinId()) {
    modal->raise();
    modal->activateWindow();
    return true;
  }
  // Onto the workspace in view first: a window manager would otherwise
  // switch to the dialog's workspace, or refuse to activate it there.
  const std::optional<unsigned long> current = CurrentDesktop();
  const std::optional<unsigned long> on = WindowDesktop(modal);
  const auto id = static_cast<Window>(modal->internalWinId());
  if (current && on && *on != *current && *on != kEveryDesktop)
    SendToWindowManager(dpy, id, "_NET_WM_DESKTOP", static_cast<long>(*current), kSourcePager);
  modal->raise();
  X11Desktop().SetForegroundWindow(id);
  return true;
}

std::optional<unsigned long> CurrentDesktop() {
  Display* dpy = X11Display();
  if (!dpy) return std::nullopt;
  return CardinalProperty(dpy, DefaultRootWindow(dpy), "_NET_CURRENT_DESKTOP");
}

std::optional<unsigned long> WindowDesktop(const QWidget* w) {
  Display* dpy = X11Display();
  const WId id = w->internalWinId();
  if (!dpy || !id) return std::nullopt;
  return CardinalProperty(dpy, static_cast<Window>(id), "_NET_WM_DESKTOP");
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
