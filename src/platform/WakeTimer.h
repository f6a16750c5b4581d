// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

class QTimer;

// A single timer that is started again for each wait: what the alarm
// dispatcher sleeps on. The program's is a precise Qt timer; tests put one
// in its place that records the waits and fires only when told, so that
// they tick by hand with the scheduling itself unchanged.
class WakeTimer {
 public:
  virtual ~WakeTimer() = default;
  // Fires on_timeout after ms milliseconds, and every ms after that until
  // started again or stopped.
  virtual void Start(int ms) = 0;
  virtual void Stop() = 0;
  virtual bool IsActive() const = 0;
  // The wait it was last started with.
  virtual int Interval() const = 0;
  std::function<void()> on_timeout;
};

class QtWakeTimer : public WakeTimer {
 public:
  QtWakeTimer();
  ~QtWakeTimer() override;
  void Start(int ms) override;
  void Stop() override;
  bool IsActive() const override;
  int Interval() const override;

 private:
  QTimer* timer_;
};
