#pragma once

#include <QApplication>
#include <QString>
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

// What the session offers, as ChooseDisplay sees it.
struct DisplayProbe {
  std::function<bool()> x11_opens;       // the X display named by DISPLAY opens
  std::function<bool()> wayland_socket;  // the compositor socket named by WAYLAND_DISPLAY exists
};
// Asks the system: opens the X display once and closes it again; looks for
// the socket in XDG_RUNTIME_DIR (or at the absolute path given).
DisplayProbe SystemDisplayProbe();

struct DisplayChoice {
  bool usable = true;  // the toolkit has a display to open
  QString message;     // for standard error: why there is none, or what is missing
};

// Chooses where the program shows its windows; called before the
// application object is made. Placing the button and keeping it on top work
// only on X11, so where a Wayland session also offers an X display
// (XWayland) the program takes the X11 platform. An X display that does not
// open (XWayland without its authority file, a display that has gone) with a
// compositor there leaves the program a native Wayland window, and says so;
// with no display at all it is not usable, and the message says why. A
// platform the user has chosen with QT_QPA_PLATFORM is kept as it is.
DisplayChoice ChooseDisplay(const DisplayProbe& probe = SystemDisplayProbe());
