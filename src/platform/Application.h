// SPDX-License-Identifier: GPL-3.0-or-later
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

// The application-wide error hook (the program installs one, ErrorHook
// below). An error that escapes an event handler (or a Guard() block)
// reaches the hook installed at that moment, and the handler that raised it
// ends there; with no hook installed the error is dropped.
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

class MessageService;

// The program's one error hook, installed by the constructor (before the
// first thing that can fail, the start-up message boxes included) and
// removed by the destructor. What it shows:
// - the media player's error (a sound that cannot be played, an audio
//   device that cannot be opened): "再生エラー";
// - a settings file that cannot be written: the error's own message, from
//   the first moment of the run;
// - any other error: nothing, until the options dialog has been made once;
//   from then on to the end of the run "不明なエラー".
// The boxes are posted (they show once the failing handler has returned, so
// the timers go on under them), except while the program closes, when
// nothing would run a posted box: then they show at once.
class ErrorHook {
 public:
  explicit ErrorHook(MessageService& messages);
  ~ErrorHook();
  ErrorHook(const ErrorHook&) = delete;
  ErrorHook& operator=(const ErrorHook&) = delete;

  void Handle(std::exception_ptr error);

  // These act on the installed ErrorHook, if any.
  // Errors of any other kind are reported from now on.
  static void ReportOtherErrors();
  // The program is closing: boxes show at once.
  static void ShowAtOnce();

 private:
  void Show(const QString& text);

  MessageService& messages_;
  bool report_other_ = false;
  bool at_once_ = false;
};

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

// A scale factor the toolkit would take and then place every window wrongly
// with (QT_SCALE_FACTOR of 0, below it, not finite, or beyond
// kMaxScaleFactor) is dropped with a note on the standard error, so the
// program runs at the screen's own scale. Text the toolkit ignores itself.
// Called before the application object is made; returns whether it dropped
// one.
inline constexpr double kMaxScaleFactor = 16.0;
bool DropUnusableScaleFactor();
