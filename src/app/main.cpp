#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QTimer>
#include <cstdio>

#include "app/Program.h"
#include "app/ShutdownSignals.h"
#include "app/TForm1.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Desktop.h"
#include "platform/MediaPlayer.h"
#include "platform/MessageService.h"
#include "platform/Random.h"
#include "platform/SingleInstance.h"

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
  Services services{clock, random, messages, desktop, [] { return CreateSdlMediaPlayer(); }};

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
  // The start-up boxes come from the event loop, over the button, which
  // blinks under them when an alarm falls due.
  QTimer::singleShot(0, form1, [form1] { form1->ShowStartupMessages(); });
  return app.exec();
}
