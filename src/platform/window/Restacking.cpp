// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/window/Restacking.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <set>
#include <vector>

#include "platform/window/WindowStates.h"

// Xlib last: its macros (Bool, Status, None) clash with the toolkit's names.
#include "platform/window/X11Support.h"
#include <xcb/xcb.h>

namespace ws::restack {
namespace {

using x11::X11Display;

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

void Keep(QWidget* w, KeptOnTop how) {
  if (StackKeeper* keeper = Stacking()) keeper->Keep(w, how);
}

void Listen(QWidget* w) {
  if (StackKeeper* keeper = Stacking()) keeper->Listen(w);
}

}  // namespace ws::restack
