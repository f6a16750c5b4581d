// SPDX-License-Identifier: GPL-3.0-or-later
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <functional>
#include <utility>

#include "app/Program.h"
#include "app/ShutdownSignals.h"
#include "app/TForm1.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Desktop.h"
#include "platform/DisplayChoice.h"
#include "platform/MachineWakeup.h"
#include "platform/MediaPlayer.h"
#include "platform/MessageService.h"
#include "platform/Random.h"
#include "platform/SingleInstance.h"
#include "platform/SleepWatcher.h"
#include "platform/window/Monitors.h"

namespace {

// Where a window system never reports the window as exposed, the rest of the
// start-up still comes after this long.
constexpr int kExposeFallbackMs = 300;

// Runs `then` once from the event loop, after the window's first expose has
// painted it on the screen (or after kExposeFallbackMs).
class FirstFrameWatch : public QObject {
 public:
  FirstFrameWatch(QWidget* window, std::function<void()> then)
      : QObject(window), then_(std::move(then)) {
    if (QWindow* handle = window->windowHandle()) handle->installEventFilter(this);
    QTimer::singleShot(kExposeFallbackMs, this, [this] { Done(); });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The expose paints the window before the event loop comes to Done().
    if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed())
      QTimer::singleShot(0, this, [this] { Done(); });
    return false;
  }

 private:
  void Done() {
    if (!then_) return;
    std::exchange(then_, nullptr)();
    deleteLater();
  }

  std::function<void()> then_;
};

void AfterFirstFrame(QWidget* window, std::function<void()> then) {
  new FirstFrameWatch(window, std::move(then));
}

}  // namespace

int main(int argc, char** argv) {
  ShutdownSignals::CatchEarly();
  const DisplayChoice display = ChooseDisplay();
  if (!display.message.isEmpty()) std::fprintf(stderr, "%s\n", qPrintable(display.message));
  if (!display.usable) return 1;
  DropUnusableScaleFactor();
  TApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("tickwell"));
  // The button is a tool window; the program ends when it closes, not when
  // the last ordinary window does.
  QGuiApplication::setQuitOnLastWindowClosed(false);

  // A second start hands over to the running copy before anything is read.
  LocalSingleInstance single_instance(QStringLiteral("Kvvzy1470"));
  if (!single_instance.Claim()) return 0;

  SystemClock clock;
  StdRandom random;
  // The program's title is the caption of its message boxes.
  QtMessageService messages(QStringLiteral("ポコリン"));
  X11Desktop desktop;
  SystemScreens screens;
  Services services{clock, random, messages, desktop, screens,
                    [] { return CreateSdlMediaPlayer(); }};
  services.make_wakeup = [] { return std::make_unique<SystemMachineWakeup>(); };
  services.make_sleep_source = [&clock] { return std::make_unique<SleepWatcher>(clock); };

  const QString exe_dir = QDir(QCoreApplication::applicationDirPath()).absolutePath() + '/';
  // A signal during start-up (a start-up message box) closes the box; the
  // program then closes as soon as its button exists.
  TForm1* form1 = nullptr;
  ShutdownSignals shutdown_signals([&form1] { return form1 && form1->close(); });
  Program program(services, exe_dir);
  form1 = program.form1();
  form1->on_closed = [] { QCoreApplication::quit(); };
  single_instance.on_activate = [form1] { form1->BringToFront(); };

  form1->show();
  // The rest of the start-up (the tray icon, then the start-up boxes over
  // the button, which blinks under them when an alarm falls due) comes from
  // the event loop once the button has been painted.
  AfterFirstFrame(form1, [&program] { program.CompleteStartup(); });
  return app.exec();
}
