// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/window/WindowStates.h"

#include <QEvent>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <vector>

#include "platform/window/Restacking.h"
#include "platform/window/Workspaces.h"

// Xlib last: its macros (Bool, Status, None) clash with the toolkit's names.
#include "platform/window/X11Support.h"

namespace ws {
namespace {

using restack::kKeptOnTopProperty;
using restack::KeptOnTop;
using x11::kSourcePager;
using x11::SendToWindowManager;
using x11::X11Display;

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
  if (w->isWindow() && (on || w->property(kKeptOnTopProperty).isValid())) {
    if (!w->property(kKeptOnTopProperty).isValid()) restack::Keep(w, KeptOnTop::kWhileTopMost);
    restack::Listen(w);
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
  if (w->property(kKeptOnTopProperty).isValid()) restack::Listen(w);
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
  restack::Keep(w, KeptOnTop::kAlways);
  SetAcceptsFocus(w, false);
  ShowOnEveryDesktop(w);
}

}  // namespace ws
