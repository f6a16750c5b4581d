// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/WakeTimer.h"

#include <QTimer>

QtWakeTimer::QtWakeTimer() : timer_(new QTimer) {
  // Long waits must end on the millisecond, not within a coarse timer's slack.
  timer_->setTimerType(Qt::PreciseTimer);
  QObject::connect(timer_, &QTimer::timeout, [this] {
    if (on_timeout) on_timeout();
  });
}

QtWakeTimer::~QtWakeTimer() { delete timer_; }

void QtWakeTimer::Start(int ms) { timer_->start(ms); }

void QtWakeTimer::Stop() { timer_->stop(); }

bool QtWakeTimer::IsActive() const { return timer_->isActive(); }

int QtWakeTimer::Interval() const { return timer_->interval(); }
