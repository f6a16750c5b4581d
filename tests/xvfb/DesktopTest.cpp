// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <optional>
#include <vector>

#include "platform/Desktop.h"
#include "platform/WindowServices.h"

// After the Qt headers: Xlib's macros clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

Display* QtDisplay() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->display() : nullptr;
}

// A second client on the same server standing in for the window manager:
// it sets the root's active-window property and takes the requests sent to
// the root window the way a window manager does.
class StandInWindowManager {
 public:
  StandInWindowManager() : display_(XOpenDisplay(nullptr)) {
    root_ = DefaultRootWindow(display_);
    active_ = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
    XSelectInput(display_, root_, SubstructureRedirectMask | SubstructureNotifyMask);
    XSync(display_, False);
  }
  ~StandInWindowManager() {
    XDeleteProperty(display_, root_, active_);
    XCloseDisplay(display_);
  }

  Display* display() const { return display_; }
  Atom active() const { return active_; }

  void SetActiveProperty(unsigned long value, Atom type = XA_WINDOW) {
    XChangeProperty(display_, root_, active_, type, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&value), 1);
    XSync(display_, False);
  }
  void DeleteActiveProperty() {
    XDeleteProperty(display_, root_, active_);
    XSync(display_, False);
  }

  // The activation requests that reached the root window so far. The
  // sender's round trip makes sure the server has handled its request, ours
  // that the event has arrived here.
  std::vector<XClientMessageEvent> TakeActivationRequests() {
    XSync(QtDisplay(), False);
    XSync(display_, False);
    std::vector<XClientMessageEvent> requests;
    XEvent event;
    while (XCheckTypedEvent(display_, ClientMessage, &event)) {
      if (event.xclient.message_type == active_) requests.push_back(event.xclient);
    }
    return requests;
  }

  // A window that existed once and is gone now.
  Window DestroyedWindow() {
    const Window w = XCreateSimpleWindow(display_, root_, 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(display_, w);
    XSync(display_, False);
    return w;
  }

 private:
  Display* display_;
  Window root_ = 0;
  Atom active_ = 0;
};

class X11DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(QtDisplay(), nullptr) << "needs the xcb platform"; }
};

TEST_F(X11DesktopTest, ForegroundWindowIsTheRootsActiveWindowProperty) {
  StandInWindowManager wm;
  QWidget widget;
  const auto w = static_cast<unsigned long>(widget.winId());
  X11Desktop desktop;

  wm.DeleteActiveProperty();
  EXPECT_EQ(desktop.ForegroundWindow(), 0u) << "no window manager has set it";

  wm.SetActiveProperty(w);
  EXPECT_EQ(desktop.ForegroundWindow(), w);

  wm.SetActiveProperty(0x00babe01);  // whatever the window manager says, vanished or not
  EXPECT_EQ(desktop.ForegroundWindow(), 0x00babe01u);

  wm.SetActiveProperty(w, XA_CARDINAL);
  EXPECT_EQ(desktop.ForegroundWindow(), 0u) << "a property of the wrong type names no window";
}

TEST_F(X11DesktopTest, SetForegroundWindowAsksTheWindowManagerAsAPager) {
  StandInWindowManager wm;
  QWidget widget;
  const auto w = static_cast<Window>(widget.winId());
  X11Desktop desktop;

  desktop.SetForegroundWindow(w);
  const auto requests = wm.TakeActivationRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].window, w);
  EXPECT_EQ(requests[0].format, 32);
  EXPECT_EQ(requests[0].data.l[0], 2);  // source: pager
  EXPECT_EQ(requests[0].data.l[1], static_cast<long>(CurrentTime));
}

TEST_F(X11DesktopTest, AWindowThatIsGoneIsNotAskedForAndDoesNoHarm) {
  StandInWindowManager wm;
  X11Desktop desktop;
  const WindowHandle gone[] = {0, wm.DestroyedWindow(), 0x1fffffff};
  for (WindowHandle w : gone) {
    SCOPED_TRACE(w);
    desktop.SetForegroundWindow(w);
    EXPECT_TRUE(wm.TakeActivationRequests().empty());
  }

  // The X error of the lookup was caught and the connection still serves.
  QWidget widget;
  desktop.SetForegroundWindow(widget.winId());
  EXPECT_EQ(wm.TakeActivationRequests().size(), 1u);
  wm.SetActiveProperty(widget.winId());
  EXPECT_EQ(desktop.ForegroundWindow(), widget.winId());
}

// Each new _NET_ACTIVE_WINDOW is told once, from the toolkit's own events,
// except one set while a mouse button is held.
TEST_F(X11DesktopTest, TheWatchTellsOfEachNewForegroundWindowWhileNoButtonIsHeld) {
  StandInWindowManager wm;
  X11Desktop desktop;
  std::vector<WindowHandle> told;
  desktop.WatchForeground([&](WindowHandle w) { told.push_back(w); });
  const auto settle = [] {
    XSync(QtDisplay(), False);
    QTest::qWait(200);
  };
  wm.SetActiveProperty(0x00abc001);
  settle();
  wm.SetActiveProperty(0x00abc001);  // the same again: nothing new
  settle();
  wm.SetActiveProperty(0x00abc002);
  settle();
  EXPECT_EQ(told, (std::vector<WindowHandle>{0x00abc001, 0x00abc002}));

  ASSERT_EQ(QProcess::execute("xdotool", {"mousemove", "5", "5", "mousedown", "1"}), 0);
  wm.SetActiveProperty(0x00abc003);
  settle();
  ASSERT_EQ(QProcess::execute("xdotool", {"mouseup", "1"}), 0);
  EXPECT_EQ(told.size(), 2u) << "told of a change made during a press";

  wm.DeleteActiveProperty();
  settle();
  EXPECT_EQ(told.back(), 0u) << "no foreground window";

  desktop.WatchForeground({});
  wm.SetActiveProperty(0x00abc004);
  settle();
  EXPECT_NE(told.back(), 0x00abc004u) << "told after the watch ended";
}

TEST_F(X11DesktopTest, ShiftDownFollowsTheKeyboard) {
  X11Desktop desktop;
  EXPECT_FALSE(desktop.ShiftDown());
  ASSERT_EQ(QProcess::execute("xdotool", {"keydown", "shift"}), 0);
  EXPECT_TRUE(desktop.ShiftDown());
  ASSERT_EQ(QProcess::execute("xdotool", {"keyup", "shift"}), 0);
  EXPECT_FALSE(desktop.ShiftDown());
}

// --- Workspaces and task lists

// A stand-in for an EWMH window manager that takes windows in: it is told
// of each map request (and maps the window), and, as EWMH asks, removes
// _NET_WM_STATE and _NET_WM_DESKTOP from a window that is withdrawn. What a
// window carries when its map request arrives is what a real one reads.
class MappingWindowManager {
 public:
  MappingWindowManager() : display_(XOpenDisplay(nullptr)) {
    root_ = DefaultRootWindow(display_);
    XSelectInput(display_, root_, SubstructureRedirectMask | SubstructureNotifyMask);
    XSync(display_, False);
  }
  ~MappingWindowManager() {
    XDeleteProperty(display_, root_, Intern("_NET_CURRENT_DESKTOP"));
    XCloseDisplay(display_);
  }

  Atom Intern(const char* name) const { return XInternAtom(display_, name, False); }

  void SetCurrentDesktop(std::optional<unsigned long> desktop) {
    if (desktop) {
      XChangeProperty(display_, root_, Intern("_NET_CURRENT_DESKTOP"), XA_CARDINAL, 32,
                      PropModeReplace, reinterpret_cast<unsigned char*>(&*desktop), 1);
    } else {
      XDeleteProperty(display_, root_, Intern("_NET_CURRENT_DESKTOP"));
    }
    XSync(display_, False);
  }

  // What a window carried when its map request came.
  struct Seen {
    std::vector<Atom> states;              // _NET_WM_STATE
    std::optional<unsigned long> desktop;  // _NET_WM_DESKTOP
    bool Has(Atom a) const { return std::find(states.begin(), states.end(), a) != states.end(); }
  };

  // Handles the server's events until the window's map request comes (or
  // two seconds pass); the program's side goes on handling its own.
  std::optional<Seen> AwaitMapRequest(Window w, int ms = 2000) {
    std::optional<Seen> seen;
    Pump(
        [&](XEvent& event) {
          if (event.type != MapRequest || event.xmaprequest.window != w) return false;
          seen = Read(w);
          XMapWindow(display_, w);
          XSync(display_, False);
          return true;
        },
        ms);
    return seen;
  }
  // Takes the window's next map request in without carrying it out, as a
  // window manager busy starting may: the window stays unmapped. With
  // WM_STATE set, the window manager keeps it unmapped on purpose (as it
  // keeps an iconified window).
  bool SwallowMapRequest(Window w, bool mark_managed) {
    return Pump([&](XEvent& event) {
      if (event.type != MapRequest || event.xmaprequest.window != w) return false;
      if (mark_managed) {
        const unsigned long iconic[] = {3, 0};
        XChangeProperty(display_, w, Intern("WM_STATE"), Intern("WM_STATE"), 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(iconic), 2);
        XSync(display_, False);
      }
      return true;
    });
  }
  // Handles the events until the window has been withdrawn, and takes the
  // properties a window manager removes then.
  bool AwaitWithdrawal(Window w) {
    return Pump([&](XEvent& event) {
      if (event.type != UnmapNotify || event.xunmap.window != w) return false;
      XDeleteProperty(display_, w, Intern("_NET_WM_STATE"));
      XDeleteProperty(display_, w, Intern("_NET_WM_DESKTOP"));
      XSync(display_, False);
      return true;
    });
  }
  // The requests of one kind about windows sent to the root window so far;
  // those of other kinds are kept for later.
  std::vector<XClientMessageEvent> TakeRequests(const char* kind) {
    XSync(QtDisplay(), False);
    XSync(display_, False);
    XEvent event;
    while (XCheckTypedEvent(display_, ClientMessage, &event)) requests_.push_back(event.xclient);
    std::vector<XClientMessageEvent> taken;
    const Atom wanted = Intern(kind);
    std::erase_if(requests_, [&](const XClientMessageEvent& r) {
      if (r.message_type != wanted) return false;
      taken.push_back(r);
      return true;
    });
    return taken;
  }
  Seen Read(Window w) {
    Seen seen;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, w, Intern("_NET_WM_STATE"), 0, 64, False, XA_ATOM, &type,
                           &format, &count, &after, &data) == Success &&
        data) {
      const auto* atoms = reinterpret_cast<const unsigned long*>(data);
      seen.states.assign(atoms, atoms + count);
    }
    if (data) XFree(data);
    data = nullptr;
    if (XGetWindowProperty(display_, w, Intern("_NET_WM_DESKTOP"), 0, 1, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) == Success &&
        data && count == 1)
      seen.desktop = reinterpret_cast<const unsigned long*>(data)[0] & 0xFFFFFFFFul;
    if (data) XFree(data);
    return seen;
  }

 private:
  template <typename Handle>
  bool Pump(Handle handle, int ms = 2000) {
    const QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
      QCoreApplication::processEvents();
      XSync(display_, False);
      while (XPending(display_)) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == ClientMessage) {
          pushed_back_.push_back(event);
          continue;
        }
        if (handle(event)) {
          for (XEvent& kept : pushed_back_) XPutBackEvent(display_, &kept);
          pushed_back_.clear();
          return true;
        }
      }
    }
    for (XEvent& kept : pushed_back_) XPutBackEvent(display_, &kept);
    pushed_back_.clear();
    return false;
  }

  Display* display_;
  Window root_ = 0;
  std::vector<XEvent> pushed_back_;            // requests kept for TakeRequests
  std::vector<XClientMessageEvent> requests_;  // requests of kinds not taken yet
};

Window NativeWindow(QWidget& w) { return static_cast<Window>(w.winId()); }

// Counts the mouse presses that reach a widget.
class PressCounter : public QObject {
 public:
  explicit PressCounter(QWidget* w) { w->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
      ++presses;
    return false;
  }
  int presses = 0;
};

// Clicks at a point of the screen and waits until the widget has the press.
bool ClickInto(QPoint at, const PressCounter& counter) {
  const int before = counter.presses;
  if (QProcess::execute("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y()),
                                    "click", "1"}) != 0)
    return false;
  return QTest::qWaitFor([&] { return counter.presses > before; }, 2000);
}

// A window at (100, 100) and an application-modal dialog that blocks it,
// away from it at (400, 300).
struct BlockedWindow {
  QWidget button;
  QDialog dialog;
  bool Shown() {
    button.setGeometry(100, 100, 60, 60);
    button.show();
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setGeometry(400, 300, 120, 80);
    dialog.show();
    return QTest::qWaitForWindowExposed(&button) && QTest::qWaitForWindowExposed(&dialog);
  }
};

TEST_F(X11DesktopTest, AToolWindowIsOnEveryWorkspaceAndInNoTaskListFromEachMap) {
  MappingWindowManager wm;
  const Atom skip_taskbar = wm.Intern("_NET_WM_STATE_SKIP_TASKBAR");
  const Atom skip_pager = wm.Intern("_NET_WM_STATE_SKIP_PAGER");
  const Atom above = wm.Intern("_NET_WM_STATE_ABOVE");
  const Atom sticky = wm.Intern("_NET_WM_STATE_STICKY");
  wm.SetCurrentDesktop(1);
  QWidget button;
  button.resize(47, 47);
  ws::MakeToolWindow(&button);
  EXPECT_TRUE(ws::OnEveryDesktop(&button));
  ws::SetTopMost(&button, true);

  button.show();
  std::optional<MappingWindowManager::Seen> seen = wm.AwaitMapRequest(NativeWindow(button));
  ASSERT_TRUE(seen) << "no map request";
  EXPECT_TRUE(seen->Has(skip_taskbar) && seen->Has(skip_pager));
  EXPECT_TRUE(seen->Has(above)) << "the toolkit's own state is kept beside ours";
  EXPECT_EQ(seen->desktop, 0xFFFFFFFFul) << "every workspace, not the one in view";
  EXPECT_TRUE(seen->Has(sticky)) << "xfwm4 reads the desktop as its last workspace without it";

  // Top-most off and on while it shows: the toolkit asks the window manager
  // for the "above" state alone.
  wm.TakeRequests("_NET_WM_STATE");
  ws::SetTopMost(&button, false);
  ws::SetTopMost(&button, true);
  for (const XClientMessageEvent& r : wm.TakeRequests("_NET_WM_STATE")) {
    for (int i = 1; i <= 2; ++i) {
      EXPECT_NE(static_cast<Atom>(r.data.l[i]), skip_taskbar);
      EXPECT_NE(static_cast<Atom>(r.data.l[i]), skip_pager);
    }
  }

  // Hidden (the window manager takes the properties away) and shown again:
  // the toolkit makes a new native window for a window whose top-most hint
  // changed, and the new one carries the states from its first map.
  const auto show_again = [&](const char* step, bool top_most_while_hidden, bool above_wanted) {
    SCOPED_TRACE(step);
    const Window old = NativeWindow(button);
    button.hide();
    ASSERT_TRUE(wm.AwaitWithdrawal(old));
    ws::SetTopMost(&button, top_most_while_hidden);
    button.show();
    EXPECT_NE(NativeWindow(button), old) << "the native window was not made again";
    const auto again = wm.AwaitMapRequest(NativeWindow(button));
    ASSERT_TRUE(again) << "no map request for " << NativeWindow(button);
    EXPECT_TRUE(again->Has(skip_taskbar) && again->Has(skip_pager));
    EXPECT_EQ(again->Has(above), above_wanted);
    EXPECT_EQ(again->desktop, 0xFFFFFFFFul);
    EXPECT_TRUE(again->Has(sticky));
  };
  show_again("top-most changed while it showed", true, true);
  show_again("top-most changed while it was hidden", false, false);
}

// A map request lost by the window manager is made again a second later,
// until the window shows; one the window manager took in and keeps unmapped
// is left to it.
TEST_F(X11DesktopTest, AToolWindowWhoseMapRequestIsLostAsksAgain) {
  for (const bool managed : {false, true}) {
    SCOPED_TRACE(managed ? "kept unmapped by the window manager" : "request lost");
    MappingWindowManager wm;
    QWidget button;
    button.resize(47, 47);
    ws::MakeToolWindow(&button);
    button.show();
    const Window w = NativeWindow(button);
    ASSERT_TRUE(wm.SwallowMapRequest(w, managed)) << "no first map request";
    const auto again = wm.AwaitMapRequest(w);
    if (managed) {
      EXPECT_FALSE(again) << "asked again for a window the window manager has taken in";
      continue;
    }
    ASSERT_TRUE(again) << "not asked again";
    XWindowAttributes attributes{};
    XSync(QtDisplay(), False);
    ASSERT_TRUE(XGetWindowAttributes(QtDisplay(), w, &attributes));
    EXPECT_EQ(attributes.map_state, IsViewable);
    // Shown, it is left alone from then on (the next look comes 2 s later).
    EXPECT_FALSE(wm.AwaitMapRequest(w, 3000));
  }
}

TEST_F(X11DesktopTest, AWindowThatShowsAlreadyIsChangedThroughTheWindowManager) {
  MappingWindowManager wm;
  QWidget window;
  window.resize(40, 40);
  window.show();
  ASSERT_TRUE(wm.AwaitMapRequest(NativeWindow(window)));
  wm.TakeRequests("_NET_WM_STATE");

  ws::ShowOnEveryDesktop(&window);
  const auto states = wm.TakeRequests("_NET_WM_STATE");
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states[0].window, NativeWindow(window));
  EXPECT_EQ(states[0].data.l[0], 1);  // add
  EXPECT_EQ(static_cast<Atom>(states[0].data.l[1]), wm.Intern("_NET_WM_STATE_SKIP_TASKBAR"));
  EXPECT_EQ(static_cast<Atom>(states[0].data.l[2]), wm.Intern("_NET_WM_STATE_SKIP_PAGER"));
  const auto desktops = wm.TakeRequests("_NET_WM_DESKTOP");
  ASSERT_EQ(desktops.size(), 1u);
  EXPECT_EQ(desktops[0].window, NativeWindow(window));
  EXPECT_EQ(static_cast<unsigned long>(desktops[0].data.l[0]) & 0xFFFFFFFFul, 0xFFFFFFFFul);
}

TEST_F(X11DesktopTest, EveryOtherWindowOpensOnTheWorkspaceInViewOutOfTaskLists) {
  MappingWindowManager wm;
  const Atom skip_taskbar = wm.Intern("_NET_WM_STATE_SKIP_TASKBAR");
  const Atom skip_pager = wm.Intern("_NET_WM_STATE_SKIP_PAGER");
  ws::KeepWindowsOutOfTaskLists();

  const struct {
    std::optional<unsigned long> current;  // the root's _NET_CURRENT_DESKTOP
    std::optional<unsigned long> desktop;  // the dialog's _NET_WM_DESKTOP at its map
  } cases[] = {
      {2, 2},
      {0, 0},
      // No window manager says which workspace shows: the dialog names none.
      {std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.current ? static_cast<long>(*c.current) : -1);
    wm.SetCurrentDesktop(c.current);
    QDialog dialog;
    dialog.resize(100, 80);
    dialog.show();
    const auto seen = wm.AwaitMapRequest(NativeWindow(dialog));
    ASSERT_TRUE(seen);
    EXPECT_TRUE(seen->Has(skip_taskbar) && seen->Has(skip_pager));
    EXPECT_FALSE(seen->Has(wm.Intern("_NET_WM_STATE_STICKY"))) << "it stays on its workspace";
    EXPECT_EQ(seen->desktop, c.desktop);
    EXPECT_FALSE(ws::OnEveryDesktop(&dialog));
  }

  // A menu is no window of a task list: it gets nothing.
  wm.SetCurrentDesktop(1);
  QMenu menu;
  menu.addAction(QStringLiteral("item"));
  menu.popup(QPoint(10, 10));
  QCoreApplication::processEvents();
  ASSERT_TRUE(menu.windowHandle() && menu.windowHandle()->handle());
  const auto seen = wm.Read(NativeWindow(menu));
  EXPECT_FALSE(seen.Has(skip_taskbar));
  EXPECT_FALSE(seen.desktop);
}

// --- Staying above the others where no window manager stacks the windows

// Another program's windows, on a connection of its own.
class OtherProgram {
 public:
  OtherProgram() : display_(XOpenDisplay(nullptr)) {}
  ~OtherProgram() { XCloseDisplay(display_); }

  Window Open(QRect place, bool override_redirect = false) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = override_redirect;
    attributes.background_pixel = 0;
    const Window w = XCreateWindow(
        display_, DefaultRootWindow(display_), place.x(), place.y(),
        static_cast<unsigned>(place.width()), static_cast<unsigned>(place.height()), 0,
        CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display_, w);
    XSync(display_, False);
    return w;
  }
  void Close(Window w) {
    XDestroyWindow(display_, w);
    XSync(display_, False);
  }
  void Raise(Window w) {
    XRaiseWindow(display_, w);
    XSync(display_, False);
  }
  // Claims to be a window manager that does not reparent windows (the
  // screen's ICCCM selection), or ends as one ends: its window goes.
  void ClaimWindowManager(bool on) {
    if (on) {
      manager_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
      XSetSelectionOwner(display_, XInternAtom(display_, "WM_S0", False), manager_, CurrentTime);
    } else {
      XDestroyWindow(display_, manager_);
    }
    XSync(display_, False);
  }
  // Whether a lies above b among the root window's children.
  bool IsAbove(Window a, Window b) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    XSync(display_, False);
    if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count))
      return false;
    const std::vector<Window> order(children, children + count);
    XFree(children);
    const auto ia = std::find(order.begin(), order.end(), a);
    const auto ib = std::find(order.begin(), order.end(), b);
    return ia != order.end() && ib != order.end() && ia > ib;
  }

 private:
  Display* display_;
  Window manager_ = 0;
};

// Waits up to ms for a to lie above b (handling the program's events);
// whether it does at the end.
bool ComesAbove(OtherProgram& other, Window a, Window b, int ms = 2000) {
  QTest::qWaitFor([&] { return other.IsAbove(a, b); }, ms);
  return other.IsAbove(a, b);
}

TEST_F(X11DesktopTest, WithoutAWindowManagerTheTopMostAndGlanceWindowsStayAboveTheOthers) {
  OtherProgram other;
  QWidget button;
  button.setGeometry(100, 100, 47, 47);
  ws::MakeToolWindow(&button);
  ws::SetTopMost(&button, true);
  button.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
  const Window b = NativeWindow(button);
  const QRect over_button(80, 80, 200, 200);

  // A window opened over it, and one raised over it later.
  const Window opened = other.Open(over_button);
  EXPECT_TRUE(ComesAbove(other, b, opened)) << "left under a window opened later";
  const Window raised = other.Open(QRect(400, 400, 50, 50));
  ASSERT_TRUE(other.IsAbove(raised, b));
  other.Raise(opened);
  EXPECT_TRUE(ComesAbove(other, b, opened)) << "left under a window raised later";

  // The toolkit sets its own event mask again when the window's flags change.
  ws::SetAcceptsFocus(&button, true);
  ws::SetAcceptsFocus(&button, false);
  other.Raise(opened);
  EXPECT_TRUE(ComesAbove(other, b, opened)) << "no longer kept after a change of its flags";

  // Another program's menu (override-redirect) stays above it, also when a
  // window raised under the menu covers it then.
  const Window menu = other.Open(QRect(90, 90, 60, 120), true);
  QTest::qWait(300);
  EXPECT_TRUE(other.IsAbove(menu, b));
  other.Raise(opened);
  other.Raise(menu);
  EXPECT_TRUE(ComesAbove(other, b, opened)) << "left under a window raised under a menu";
  EXPECT_TRUE(other.IsAbove(menu, b));
  other.Close(menu);

  // A window of the program's own shown over it stays above it (a dialog).
  QWidget dialog;
  dialog.setGeometry(60, 60, 150, 150);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  EXPECT_FALSE(ComesAbove(other, b, NativeWindow(dialog), 500))
      << "raised over a window of the program's own";
  dialog.hide();

  // Off: an ordinary window.
  ws::SetTopMost(&button, false);
  other.Raise(opened);
  EXPECT_FALSE(ComesAbove(other, b, opened, 500)) << "raised with the top-most state off";
  ws::SetTopMost(&button, true);
  EXPECT_TRUE(ComesAbove(other, b, opened)) << "turning it on raises it";

  // The glance window is kept above the others whatever its top-most state,
  // also under a window manager (it bypasses it), which keeps the top-most
  // button itself.
  QWidget glance;
  glance.setGeometry(120, 120, 100, 100);
  ws::MakeGlanceWindow(&glance);
  glance.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&glance));
  const Window g = NativeWindow(glance);
  other.ClaimWindowManager(true);
  other.Raise(opened);
  EXPECT_TRUE(ComesAbove(other, g, opened));
  EXPECT_FALSE(ComesAbove(other, b, opened, 500)) << "stacked past the window manager";
  other.ClaimWindowManager(false);
  EXPECT_TRUE(ComesAbove(other, b, opened)) << "left covered after the window manager ended";

  // The program's own kept windows keep their order: neither is raised over
  // the other for covering it.
  other.Raise(opened);
  ASSERT_TRUE(ComesAbove(other, b, opened) && ComesAbove(other, g, opened));
  const bool glance_on_top = other.IsAbove(g, b);
  QTest::qWait(500);
  EXPECT_EQ(other.IsAbove(g, b), glance_on_top);
}

TEST_F(X11DesktopTest, APressOnAWindowThatAModalDialogBlocksBringsTheDialogHere) {
  ws::RaiseModalDialogOnBlockedPress();
  BlockedWindow blocked;
  ASSERT_TRUE(blocked.Shown());
  QWidget& button = blocked.button;
  QDialog& dialog = blocked.dialog;
  const PressCounter on_button(&button);
  const PressCounter on_dialog(&dialog);

  // The dialog is on workspace 0 and workspace 2 shows.
  MappingWindowManager wm;
  wm.SetCurrentDesktop(2);
  unsigned long zero = 0;
  XChangeProperty(QtDisplay(), NativeWindow(dialog), wm.Intern("_NET_WM_DESKTOP"), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<unsigned char*>(&zero), 1);
  XSync(QtDisplay(), False);

  // A press on the dialog itself asks for nothing.
  ASSERT_TRUE(ClickInto(QPoint(460, 340), on_dialog));
  QCoreApplication::processEvents();
  EXPECT_TRUE(wm.TakeRequests("_NET_ACTIVE_WINDOW").empty());

  // The press on the blocked window never reaches it.
  ASSERT_EQ(QProcess::execute("xdotool", {"mousemove", "130", "130", "click", "1"}), 0);
  std::vector<XClientMessageEvent> activations;
  const bool asked = QTest::qWaitFor(
      [&] {
        activations = wm.TakeRequests("_NET_ACTIVE_WINDOW");
        return !activations.empty();
      },
      2000);
  EXPECT_TRUE(asked) << "the blocked press brought nothing forward";
  EXPECT_EQ(on_button.presses, 0);
  ASSERT_EQ(activations.size(), 1u);
  EXPECT_EQ(activations[0].window, NativeWindow(dialog));
  const auto moves = wm.TakeRequests("_NET_WM_DESKTOP");
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].window, NativeWindow(dialog));
  EXPECT_EQ(moves[0].data.l[0], 2) << "onto the workspace in view";

  // Without a modal dialog a press brings nothing forward.
  dialog.hide();
  ASSERT_TRUE(ClickInto(QPoint(130, 130), on_button));
  QCoreApplication::processEvents();
  EXPECT_FALSE(ws::BringModalDialogForward());
  EXPECT_TRUE(wm.TakeRequests("_NET_ACTIVE_WINDOW").empty());
}

TEST_F(X11DesktopTest, ABlockedPressIsReportedWithItsWindowButtonAndPlace) {
  std::vector<ws::BlockedPress> reported;
  ws::HandleBlockedPresses([&reported](const ws::BlockedPress& p) { reported.push_back(p); });
  BlockedWindow blocked;
  ASSERT_TRUE(blocked.Shown());
  QWidget& button = blocked.button;
  QDialog& dialog = blocked.dialog;
  const PressCounter on_button(&button);
  const PressCounter on_dialog(&dialog);

  // Each button of the mouse on the window the dialog blocks: the press
  // never reaches it, and is reported once.
  const struct {
    const char* xdotool_button;
    Qt::MouseButton button;
    QPoint at;
  } presses[] = {{"1", Qt::LeftButton, {130, 130}},
                 {"2", Qt::MiddleButton, {105, 150}},
                 {"3", Qt::RightButton, {159, 101}}};
  for (const auto& p : presses) {
    SCOPED_TRACE(p.xdotool_button);
    reported.clear();
    ASSERT_EQ(QProcess::execute("xdotool", {"mousemove", QString::number(p.at.x()),
                                            QString::number(p.at.y()), "click", p.xdotool_button}),
              0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reported.empty(); }, 2000)) << "nothing reported";
    QTest::qWait(100);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].window, &button);
    EXPECT_EQ(reported[0].button, p.button);
    EXPECT_EQ(reported[0].position, p.at - QPoint(100, 100));
    EXPECT_EQ(reported[0].global, p.at);
  }
  EXPECT_EQ(on_button.presses, 0);

  // A press on the dialog itself, and one with no modal dialog, go where
  // they are meant and are not reported.
  reported.clear();
  ASSERT_TRUE(ClickInto(QPoint(460, 340), on_dialog));
  dialog.hide();
  ASSERT_TRUE(ClickInto(QPoint(130, 130), on_button));
  QTest::qWait(100);
  EXPECT_TRUE(reported.empty());
  ws::HandleBlockedPresses(nullptr);
}

}  // namespace
