#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

// Reports when the system's wall clock jumps: set forward or back by hand or
// by a time service, and on resume from suspend. It costs no wake-up while
// nothing happens (a timer descriptor armed far in the future that the
// kernel cancels whenever the real-time clock is set). Where the system
// cannot tell, it simply never reports.
class WallClockWatch : public QObject {
 public:
  explicit WallClockWatch(std::function<void()> on_jump, QObject* parent = nullptr);
  ~WallClockWatch() override;
  bool Active() const { return fd_ >= 0; }

 private:
  void Arm();
  void Readable();

  std::function<void()> on_jump_;
  int fd_ = -1;
  QSocketNotifier* notifier_ = nullptr;
};
