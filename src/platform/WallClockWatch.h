// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

// What tells the alarm dispatcher that the wall clock jumped: on_jump runs
// on the UI thread at each jump. The program's is WallClockWatch; tests put
// one in its place that they trigger by hand.
class ClockJumpSource {
 public:
  virtual ~ClockJumpSource() = default;
  std::function<void()> on_jump;
};

// Reports when the system's wall clock jumps: set forward or back by hand or
// by a time service, and on resume from suspend. It costs no wake-up while
// nothing happens (a timer descriptor armed far in the future that the
// kernel cancels whenever the real-time clock is set). Where the system
// cannot tell, it simply never reports.
class WallClockWatch : public QObject, public ClockJumpSource {
 public:
  // horizon_ms: how far ahead the descriptor is armed; its running out is
  // reported like a jump (the default, about ten years, never runs out).
  explicit WallClockWatch(std::function<void()> on_jump, QObject* parent = nullptr,
                          long long horizon_ms = kTenYearsMs);
  static constexpr long long kTenYearsMs = 10LL * 365 * 86400 * 1000;
  ~WallClockWatch() override;
  bool Active() const { return fd_ >= 0; }

 private:
  void Arm();
  void Readable();

  long long horizon_ms_;
  int fd_ = -1;
  QSocketNotifier* notifier_ = nullptr;
};
