// SPDX-License-Identifier: GPL-3.0-or-later
// Pointer and keyboard input that goes through the compositor, as a user's
// hands do, for a test under a headless mutter: a remote-desktop session of
// mutter's D-Bus interface. Events that xdotool sends to the X server of
// XWayland (XTEST) never reach the compositor, so it never sees the press
// that would make it focus or raise a window; these do.
//   compositor_input
// Reads lines of steps from standard input and answers each line with "ok"
// once its steps are taken, or with "error: REASON" (and ends). The session,
// and with it the seat's keyboard (a headless compositor has none of its
// own), lasts until the input ends. Steps:
//   move X Y       the pointer to (X, Y) of the screen
//   down B, up B   mouse button B (1 left, 2 middle, 3 right)
//   keydown K, keyup K, key K   keysym K (hexadecimal, ffe1 is the left SHIFT)
//   sleep MS
// The first line is answered once the session has started and its keyboard
// exists; a missing session bus or remote-desktop service is an error there.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QPointF>
#include <QThread>
#include <cstdio>

namespace {

const char kService[] = "org.gnome.Mutter.RemoteDesktop";

bool Ok(const QDBusMessage& reply, const QString& step) {
  if (reply.type() != QDBusMessage::ErrorMessage) return true;
  std::printf("error: %s: %s\n", qPrintable(step), qPrintable(reply.errorMessage()));
  return false;
}

// Linux input event codes of the mouse buttons.
int ButtonCode(int b) {
  switch (b) {
    case 1:
      return 0x110;  // BTN_LEFT
    case 2:
      return 0x112;  // BTN_MIDDLE
    case 3:
      return 0x111;  // BTN_RIGHT
    default:
      return 0;
  }
}

class Session {
 public:
  explicit Session(const QString& path)
      : bus_(QDBusConnection::sessionBus()),
        session_(kService, path, QStringLiteral("%1.Session").arg(kService), bus_) {}
  QDBusInterface* operator->() { return &session_; }

  // Takes the steps of one line; false with the reason on standard output
  // when one fails.
  bool Run(const QStringList& steps) {
    for (qsizetype i = 0; i < steps.size(); ++i) {
      const QString& step = steps[i];
      const auto arg = [&](int base = 10) {
        return ++i < steps.size() ? steps[i].toLongLong(nullptr, base) : 0;
      };
      QDBusMessage reply;
      if (step == "move") {
        const double x = static_cast<double>(arg());
        const double y = static_cast<double>(arg());
        reply = session_.call("NotifyPointerMotionRelative", x - at_.x(), y - at_.y());
        at_ = QPointF(x, y);
      } else if (step == "down" || step == "up") {
        reply = session_.call("NotifyPointerButton", ButtonCode(static_cast<int>(arg())),
                              step == "down");
      } else if (step == "keydown" || step == "keyup") {
        reply =
            session_.call("NotifyKeyboardKeysym", static_cast<uint>(arg(16)), step == "keydown");
      } else if (step == "key") {
        const uint keysym = static_cast<uint>(arg(16));
        reply = session_.call("NotifyKeyboardKeysym", keysym, true);
        if (Ok(reply, step)) reply = session_.call("NotifyKeyboardKeysym", keysym, false);
      } else if (step == "sleep") {
        QThread::msleep(static_cast<unsigned long>(arg()));
        continue;
      } else {
        std::printf("error: unknown step %s\n", qPrintable(step));
        return false;
      }
      if (!Ok(reply, step)) return false;
    }
    return true;
  }

  // The pointer is pushed into the top left corner, where the screen stops
  // it; from there relative motions reach any point exactly. A tap of the
  // SHIFT key makes the seat's keyboard.
  bool Home() {
    if (!Run({"move", "-100000", "-100000"})) return false;
    at_ = QPointF(0, 0);
    return Run({"key", "ffe1", "sleep", "300"});
  }

 private:
  QDBusConnection bus_;
  QDBusInterface session_;
  QPointF at_;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QDBusConnection bus = QDBusConnection::sessionBus();
  const auto fail = [](const QString& why) {
    std::printf("error: %s\n", qPrintable(why));
    std::fflush(stdout);
    return 1;
  };
  if (!bus.isConnected()) return fail("no session bus");
  QDBusInterface remote(kService, "/org/gnome/Mutter/RemoteDesktop", kService, bus);
  const QDBusReply<QDBusObjectPath> created = remote.call("CreateSession");
  if (!created.isValid()) return fail("CreateSession: " + created.error().message());
  Session session(created.value().path());
  const QDBusMessage started = session->call("Start");
  if (started.type() == QDBusMessage::ErrorMessage) return fail("Start: " + started.errorMessage());
  if (!session.Home()) return 1;

  char line[1024];
  while (std::fgets(line, sizeof line, stdin)) {
    const QStringList steps =
        QString::fromLocal8Bit(line).simplified().split(' ', Qt::SkipEmptyParts);
    if (!session.Run(steps)) {
      std::fflush(stdout);
      return 1;
    }
    std::printf("ok\n");
    std::fflush(stdout);
  }
  session->call("Stop");
  return 0;
}
