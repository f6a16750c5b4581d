// SPDX-License-Identifier: GPL-3.0-or-later
#include "alarms/SleepKeeper.h"

#include <QTimer>
#include <cstdlib>

#include "alarms/AlarmDispatcher.h"
#include "alarms/SleptThrough.h"
#include "platform/Clock.h"
#include "platform/MachineWakeup.h"
#include "platform/SleepWatcher.h"

SleepKeeper::SleepKeeper(AlarmDispatcher& dispatcher, SharedState& state, Clock& clock,
                         std::unique_ptr<MachineWakeup> wakeup, std::unique_ptr<SleepSource> sleep,
                         std::function<void(const QString&)> tell, QObject* parent)
    : QObject(parent),
      dispatcher_(dispatcher),
      state_(state),
      clock_(clock),
      wakeup_(std::move(wakeup)),
      sleep_(std::move(sleep)),
      tell_(std::move(tell)) {
  connect(&dispatcher_, &AlarmDispatcher::scheduleChanged, this, &SleepKeeper::Update);
  sleep_->on_resume = [this](long long from, long long to) { Resumed(from, to); };
  // Woken by the power manager: look at once (the wall clock's jump at the
  // resume does so too).
  wakeup_->on_woken = [this] { dispatcher_.Reschedule(); };
  Update();
}

SleepKeeper::~SleepKeeper() {
  Arm(-1);
}

void SleepKeeper::Update() {
  if (!dispatcher_.Running()) {
    Arm(-1);
    return;
  }
  for (int i = 1; i < static_cast<int>(state_.alarms.size()); ++i)
    if (state_.alarms[i].onset) sleep_->Watch();
  sleep_->Look();
  const long long due = dispatcher_.NextDueUtcMs();
  if (due < 0) {
    Arm(-1);
    return;
  }
  const long long early = due - kWakeEarlyMs;
  Arm(early > clock_.UtcMs() ? early : due);
}

void SleepKeeper::Arm(long long utc_ms) {
  if (utc_ms == armed_) return;
  if (utc_ms >= 0 && armed_ >= 0 && std::llabs(utc_ms - armed_) < kKeepMs) return;
  armed_ = utc_ms;
  wakeup_->WakeAt(utc_ms);
}

void SleepKeeper::Resumed(long long sleep_utc, long long resume_utc) {
  const QString text = SleptThroughMessage(
      state_.alarms, SlotsSleptThrough(state_.alarms, sleep_utc, resume_utc, clock_));
  // Not inside the look that found the sleep: the dispatcher looks again on
  // its own, and the box runs an event loop of its own under which the
  // alarms go on.
  QTimer::singleShot(0, this, [this, text] {
    dispatcher_.Reschedule();
    if (!text.isEmpty() && tell_) tell_(text);
  });
}
