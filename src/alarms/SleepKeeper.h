// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "core/SharedState.h"

class AlarmDispatcher;
class Clock;
class MachineWakeup;
class SleepSource;

// The alarms on a machine that sleeps. While any slot is armed, one wake-up
// of the machine is kept for the next slot due, kWakeEarlyMs before it (a
// machine takes a few seconds to resume; the program is running again and
// finds the slot inside its window), or at the slot's instant itself where
// that is nearer than this; it follows every look of the dispatcher (a
// change of the slots or their times, a jump of the clock, a ring and its
// stop) and is removed when nothing is armed and when the program ends.
//
// At a resume the daily slots whose time passed during the sleep are named
// in one box: they do not ring late, a ring-once slot stays armed for its
// next time, and nothing is written. A countdown that ended during the
// sleep rings at the resume (the dispatcher's look).
//
// The sleeps are watched from the first arming of a daily slot on.
class SleepKeeper : public QObject {
 public:
  static constexpr long long kWakeEarlyMs = 30000;
  // A wake-up this near the one armed is left as it is (the countdown's end
  // on the wall clock moves by the milliseconds between two readings).
  static constexpr long long kKeepMs = 1000;

  SleepKeeper(AlarmDispatcher& dispatcher, SharedState& state, Clock& clock,
              std::unique_ptr<MachineWakeup> wakeup, std::unique_ptr<SleepSource> sleep,
              std::function<void(const QString&)> tell, QObject* parent = nullptr);
  ~SleepKeeper() override;

  // Arms, moves or removes the wake-up after a look of the dispatcher.
  void Update();
  // The machine slept from sleep_utc to resume_utc: the dispatcher looks
  // again and the box comes, both from the event loop.
  void Resumed(long long sleep_utc, long long resume_utc);
  // The wake-up armed (UTC milliseconds), -1 for none.
  long long WakeupUtcMs() const { return armed_; }
  MachineWakeup& Wakeup() const { return *wakeup_; }
  SleepSource& Sleep() const { return *sleep_; }

 private:
  void Arm(long long utc_ms);

  AlarmDispatcher& dispatcher_;
  SharedState& state_;
  Clock& clock_;
  std::unique_ptr<MachineWakeup> wakeup_;
  std::unique_ptr<SleepSource> sleep_;
  std::function<void(const QString&)> tell_;
  long long armed_ = -1;
};
