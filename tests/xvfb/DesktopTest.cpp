#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QProcess>
#include <QWidget>
#include <vector>

#include "platform/Desktop.h"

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

TEST_F(X11DesktopTest, ShiftDownFollowsTheKeyboard) {
  X11Desktop desktop;
  EXPECT_FALSE(desktop.ShiftDown());
  ASSERT_EQ(QProcess::execute("xdotool", {"keydown", "shift"}), 0);
  EXPECT_TRUE(desktop.ShiftDown());
  ASSERT_EQ(QProcess::execute("xdotool", {"keyup", "shift"}), 0);
  EXPECT_FALSE(desktop.ShiftDown());
}

}  // namespace
