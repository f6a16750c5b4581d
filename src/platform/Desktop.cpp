// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Desktop.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <utility>

// Xlib's macros (None, Bool, Status, ...) clash with Qt's names, so it comes
// after every Qt header.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

namespace {

// The X11 connection Qt uses, or null when the session is not X11.
Display* QtDisplay() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!app) return nullptr;
  auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->display() : nullptr;
}

bool x_error_seen = false;

int NoteXError(Display*, XErrorEvent*) {
  x_error_seen = true;
  return 0;
}

// Whether w names a window that still exists. A vanished window is an X
// error, which must not reach the default handler (it ends the program).
bool WindowExists(Display* display, Window w) {
  XSync(display, False);
  x_error_seen = false;
  XErrorHandler previous = XSetErrorHandler(&NoteXError);
  XWindowAttributes attributes;
  const Status ok = XGetWindowAttributes(display, w, &attributes);
  XSync(display, False);
  XSetErrorHandler(previous);
  return ok != 0 && !x_error_seen;
}

}  // namespace

// Sees the root window's property changes that the toolkit receives anyway
// (it watches the root's properties), and tells of a new _NET_ACTIVE_WINDOW.
class X11Desktop::Watch : public QAbstractNativeEventFilter {
 public:
  Watch(X11Desktop& desktop, Display* display, std::function<void(WindowHandle)> on_change)
      : desktop_(desktop),
        display_(display),
        root_(DefaultRootWindow(display)),
        active_(XInternAtom(display, "_NET_ACTIVE_WINDOW", False)),
        on_change_(std::move(on_change)) {}

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
    const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
    if (change->window != root_ || change->atom != active_) return false;
    const WindowHandle now = desktop_.ForegroundWindow();
    if (now == last_ || ButtonHeld()) return false;
    last_ = now;
    on_change_(now);
    return false;
  }

 private:
  bool ButtonHeld() const {
    Window root = 0, child = 0;
    int root_x = 0, root_y = 0, x = 0, y = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(display_, root_, &root, &child, &root_x, &root_y, &x, &y, &mask))
      return false;
    return (mask & (Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask)) != 0;
  }

  X11Desktop& desktop_;
  Display* display_;
  Window root_;
  Atom active_;
  std::function<void(WindowHandle)> on_change_;
  WindowHandle last_ = 0;
};

X11Desktop::X11Desktop() = default;
X11Desktop::~X11Desktop() = default;

void X11Desktop::WatchForeground(std::function<void(WindowHandle)> on_change) {
  watch_.reset();
  Display* display = QtDisplay();
  if (!display || !on_change) return;
  watch_ = std::make_unique<Watch>(*this, display, std::move(on_change));
  qApp->installNativeEventFilter(watch_.get());
}

WindowHandle X11Desktop::ForegroundWindow() {
  Display* display = QtDisplay();
  if (!display) return 0;
  const Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, DefaultRootWindow(display), active, 0, 1, False,
                                        XA_WINDOW, &type, &format, &count, &remaining, &data);
  WindowHandle window = 0;
  if (status == Success && type == XA_WINDOW && format == 32 && count == 1 && data) {
    // Format-32 properties come back as an array of long.
    window = static_cast<WindowHandle>(*reinterpret_cast<unsigned long*>(data));
  }
  if (data) XFree(data);
  return window;
}

void X11Desktop::SetForegroundWindow(WindowHandle w) {
  Display* display = QtDisplay();
  if (!display || w == 0) return;
  if (!WindowExists(display, static_cast<Window>(w))) return;
  const Window root = DefaultRootWindow(display);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.serial = 0;
  event.xclient.send_event = True;
  event.xclient.display = display;
  event.xclient.window = static_cast<Window>(w);
  event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  event.xclient.format = 32;
  // Source 2: a pager acting for the user, which window managers obey
  // without their focus-stealing checks.
  event.xclient.data.l[0] = 2;
  event.xclient.data.l[1] = CurrentTime;
  event.xclient.data.l[2] = 0;
  XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display);
}

bool X11Desktop::ShiftDown() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
  return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}
