// SPDX-License-Identifier: GPL-3.0-or-later
// The clock window's opening on a real X server (Xvfb, 1024 x 768): every
// disc of the opening reaches the server while the opening still runs, and
// the window ends centred as the full round window.
#include <gtest/gtest.h>
#include <poll.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>
#include <algorithm>
#include <utility>
#include <vector>

#include "core/SharedState.h"
#include "face/TForm2.h"
#include "platform/Clock.h"
#include "platform/Random.h"
#include "platform/WindowServices.h"
#include "support/ClockWindowProbe.h"
#include "support/SettableClock.h"

// Xlib last: its macros clash with the toolkit's names.
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

namespace {

// A shape change of the window as a second client sees it.
struct ShapeSeen {
  int x, y, width, height;
};

class OpeningXvfbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    observer_ = XOpenDisplay(nullptr);
    ASSERT_NE(observer_, nullptr);
    int error_base = 0;
    ASSERT_TRUE(XShapeQueryExtension(observer_, &shape_event_base_, &error_base));
    clock_.Set(2024, 5, 3, 10, 8, 30);
    form_ = std::make_unique<TForm2>(state_, clock_, random_, screens_);
    watch_ = new DiscWatch(*form_);
    window_ = static_cast<Window>(form_->winId());
    XShapeSelectInput(observer_, window_, ShapeNotifyMask);
    XSync(observer_, False);
  }
  void TearDown() override {
    form_.reset();
    if (observer_) XCloseDisplay(observer_);
  }

  // Waits (at most timeout_ms) for the server to report a bounding shape of
  // the given extents, collecting every shape change seen on the way.
  bool AwaitShape(const ShapeSeen& wanted, int timeout_ms) {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
      while (XPending(observer_) > 0) {
        XEvent ev;
        XNextEvent(observer_, &ev);
        if (ev.type != shape_event_base_ + ShapeNotify) continue;
        const auto& se = reinterpret_cast<const XShapeEvent&>(ev);
        if (se.window != window_ || se.kind != ShapeBounding) continue;
        const ShapeSeen s{se.x, se.y, static_cast<int>(se.width), static_cast<int>(se.height)};
        seen_.push_back(s);
        if (s.x == wanted.x && s.y == wanted.y && s.width == wanted.width &&
            s.height == wanted.height) {
          return true;
        }
      }
      const qint64 left = timeout_ms - timer.elapsed();
      if (left <= 0) return false;
      pollfd pfd{ConnectionNumber(observer_), POLLIN, 0};
      poll(&pfd, 1, static_cast<int>(left));
    }
  }

  // Shows the window with its tick stopped (no frame is drawn but the
  // opening's) and lets the event loop run until the opening has run (the
  // window system must first report the window as exposed).
  bool ShowAndOpen() {
    form_->show();
    RedrawTick(*form_).stop();
    return AwaitFullDisc(*form_, state_.tokei_size, 5000, true);
  }

  // The window's bounding shape as the server holds it.
  QRegion ServerShape() {
    int count = 0, ordering = 0;
    XRectangle* rects = XShapeGetRectangles(observer_, window_, ShapeBounding, &count, &ordering);
    QRegion shape;
    for (int i = 0; i < count; ++i) {
      shape += QRect(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
    }
    if (rects) XFree(rects);
    return shape;
  }

  SharedState state_;
  SettableClock clock_;
  StdRandom random_;
  SystemScreens screens_;
  std::unique_ptr<TForm2> form_;
  DiscWatch* watch_ = nullptr;  // the window's own
  Display* observer_ = nullptr;
  int shape_event_base_ = 0;
  Window window_ = 0;
  std::vector<ShapeSeen> seen_;
};

TEST_F(OpeningXvfbTest, EveryDiscReachesTheServerWhileTheWindowOpens) {
  ASSERT_EQ(SystemScreens().ScreenSize(), QSize(1024, 768))
      << "run under xvfb-run -s \"-screen 0 1024x768x24\"";
  const int a = state_.tokei_size;
  std::vector<int> late;  // radii whose disc had not reached the server during their step
  const auto await_disc = [&](int r) {
    // After one late disc the rest are only counted, not waited for.
    const int timeout_ms = late.empty() ? 1000 : 0;
    if (!AwaitShape({a - r, a - r, 2 * r, 2 * r}, timeout_ms)) late.push_back(r);
  };
  int done = 0;  // the disc whose step has ended
  watch_->on_disc = [&](int r) {
    // A new disc begins once the step before has ended, and the opening goes
    // on only after this returns: a disc seen here was sent while the opening
    // ran, not queued until its end.
    if (done > 0) await_disc(done);
    done = r;
  };
  ASSERT_TRUE(ShowAndOpen());
  // The last disc: no event has been handled since the opening ended, so it
  // too was sent by the opening itself.
  await_disc(done);

  EXPECT_EQ(watch_->radii.size(), 48u);
  EXPECT_TRUE(late.empty()) << late.size()
                            << " discs reached the server late, the first at r=" << late.front();
  // The server saw the growing discs in order, none twice.
  std::vector<int> widths;
  for (const ShapeSeen& s : seen_) widths.push_back(s.width);
  const auto from = std::find(widths.begin(), widths.end(), 28);
  ASSERT_NE(from, widths.end());
  EXPECT_TRUE(std::is_sorted(from, widths.end()));
  EXPECT_EQ(std::adjacent_find(from, widths.end()), widths.end());
  EXPECT_EQ(widths.back(), 2 * a);

  // The full round window, centred on the screen.
  XWindowAttributes attrs;
  ASSERT_TRUE(XGetWindowAttributes(observer_, window_, &attrs));
  int root_x = 0, root_y = 0;
  Window child;
  XTranslateCoordinates(observer_, window_, attrs.root, 0, 0, &root_x, &root_y, &child);
  EXPECT_EQ(QRect(root_x, root_y, attrs.width, attrs.height), QRect(312, 184, 400, 400));
  const QRegion shape = ServerShape();
  EXPECT_TRUE(shape.xored(ws::EllipticRegion(0, 0, 2 * a, 2 * a)).isEmpty());
  EXPECT_TRUE(shape.contains(QPoint(a, a)));
  EXPECT_FALSE(shape.contains(QPoint(0, 0)));
}

TEST_F(OpeningXvfbTest, TheRevealedRingShowsTheFaceWhileTheWindowOpens) {
  const int a = state_.tokei_size;
  Display* app = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->display();
  struct Seen {
    int r;
    QPoint inside;
    unsigned long pixel;
  };
  std::vector<Seen> seen;  // the screen's pixel in each disc's outer ring, at the step's end
  int done = 0;            // the disc whose step has ended
  watch_->on_disc = [&](int next) {
    const int r = std::exchange(done, next);
    if (r < 40 || r >= a) return;
    // Only the server's own queue is drained here, not the program's events:
    // whatever shows now was painted by the opening itself.
    XSync(app, False);
    const QPoint inside(a + r - 3, a);
    XImage* img = XGetImage(observer_, DefaultRootWindow(observer_), 312 + inside.x(),
                            184 + inside.y(), 1, 1, AllPlanes, ZPixmap);
    ASSERT_NE(img, nullptr);
    seen.push_back({r, inside, XGetPixel(img, 0, 0) & 0xFFFFFF});
    XDestroyImage(img);
  };
  ASSERT_TRUE(ShowAndOpen());
  // The face the opening painted its rings from (drawn once, at its start).
  const QImage face = ShownPicture(*form_);
  std::vector<int> blank;  // radii whose outer ring did not show the face yet
  for (const Seen& s : seen)
    if (s.pixel != (face.pixel(s.inside) & 0xFFFFFF)) blank.push_back(s.r);
  const std::size_t checked = seen.size();
  EXPECT_GT(checked, 30u);
  EXPECT_TRUE(blank.empty()) << blank.size()
                             << " rings showed something else, the first at r=" << blank.front();
}

}  // namespace
