// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/window/Workspaces.h"

#include <QApplication>
#include <QEvent>
#include <QVariant>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <optional>
#include <vector>

namespace {
// Xlib names an event Expose as well.
constexpr QEvent::Type kExposeEvent = QEvent::Expose;
}  // namespace

// Xlib last: its macros (Bool, Status, None) clash with the toolkit's names.
#include "platform/window/X11Support.h"

namespace ws {
namespace {

using x11::CardinalProperty;
using x11::kEveryDesktop;
using x11::kSourcePager;
using x11::SendToWindowManager;
using x11::X11Display;

// Marks the widgets that show on every workspace.
const char kEveryDesktopProperty[] = "tickwell_every_desktop";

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

}  // namespace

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

}  // namespace ws
