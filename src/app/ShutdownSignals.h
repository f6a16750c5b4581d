// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into a call on the UI thread, so that a
// desktop program asked to end by its session or by a signal closes its main
// window the ordinary way and saves what it saves at exit.
class ShutdownSignals : public QObject {
 public:
  // Catches the signals from this moment on; the first thing main does. A
  // signal that arrives before the object below exists waits for it.
  static void CatchEarly();

  // on_signal closes the program. It runs once no message box, dialog or
  // menu is open any more (a signal closes them first, as Cancel would), and
  // returns false while the program cannot close yet because its windows are
  // still being made; it is asked again a moment later. From the signal on,
  // no further message box is shown.
  explicit ShutdownSignals(std::function<bool()> on_signal, QObject* parent = nullptr);
  ~ShutdownSignals() override;

 private:
  void Deliver();

  std::function<bool()> on_signal_;
  QSocketNotifier* notifier_ = nullptr;
  bool delivered_ = false;
};
