#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into a call on the UI thread, so that a
// desktop program asked to end by its session or by a signal closes its main
// window the ordinary way and saves what it saves at exit.
class ShutdownSignals : public QObject {
 public:
  explicit ShutdownSignals(std::function<void()> on_signal, QObject* parent = nullptr);
  ~ShutdownSignals() override;

 private:
  std::function<void()> on_signal_;
  QSocketNotifier* notifier_ = nullptr;
};
