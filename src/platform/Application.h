#pragma once

#include <QApplication>
#include <exception>
#include <functional>
#include <stdexcept>

// The media player's device error: a file it cannot open or play.
class MediaError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The application-wide error hook: one at a time, replaced by whoever
// installs the next. An error that escapes an event handler (or a Guard()
// block) reaches the hook installed at that moment, and the handler that
// raised it ends there; with no hook installed the error is dropped.
using ExceptionHook = std::function<void(std::exception_ptr)>;

void SetExceptionHook(ExceptionHook hook);
const ExceptionHook& CurrentExceptionHook();
void DeliverException(std::exception_ptr error);

// Runs fn; an exception it throws goes to the installed hook instead of
// unwinding further. Handlers that can fail run their body through this, so
// an error never has to unwind through the toolkit's own frames.
template <typename Fn>
void Guard(Fn&& fn) {
  try {
    fn();
  } catch (...) {
    DeliverException(std::current_exception());
  }
}

// The application object: hands an exception escaping any event handler to
// the installed hook.
class TApplication : public QApplication {
 public:
  TApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

// Placing the button, keeping it on top and handing the focus back work only
// on X11. Where a Wayland session also offers an X display (XWayland), the
// program takes the X11 platform, unless the user has chosen one with
// QT_QPA_PLATFORM. Called before the application object is made.
void PreferX11UnderXWayland();

// A scale factor the toolkit would take and then place every window wrongly
// with (QT_SCALE_FACTOR of 0, below it, not finite, or beyond
// kMaxScaleFactor) is dropped with a note on the standard error, so the
// program runs at the screen's own scale. Text the toolkit ignores itself.
// Called before the application object is made; returns whether it dropped
// one.
inline constexpr double kMaxScaleFactor = 16.0;
bool DropUnusableScaleFactor();
