// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/WallClockWatch.h"

#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <cstdint>
#include <ctime>

#ifdef __linux__
#include <sys/timerfd.h>
#endif

WallClockWatch::WallClockWatch(std::function<void()> on_jump, QObject* parent, long long horizon_ms)
    : QObject(parent), horizon_ms_(horizon_ms) {
  this->on_jump = std::move(on_jump);
#ifdef __linux__
  fd_ = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
  if (fd_ < 0) return;
  Arm();
  if (fd_ < 0) return;
  notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { Readable(); });
#endif
}

WallClockWatch::~WallClockWatch() {
  if (fd_ >= 0) ::close(fd_);
}

void WallClockWatch::Arm() {
#ifdef __linux__
  // Expires at the horizon (in about ten years); only a jump of the clock
  // ends it early.
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const long long ns = now.tv_nsec + (horizon_ms_ % 1000) * 1000000;
  struct itimerspec spec {};
  spec.it_value.tv_sec = now.tv_sec + horizon_ms_ / 1000 + ns / 1000000000;
  spec.it_value.tv_nsec = ns % 1000000000;
  if (::timerfd_settime(fd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr) != 0) {
    ::close(fd_);
    fd_ = -1;
  }
#endif
}

void WallClockWatch::Readable() {
  std::uint64_t expirations = 0;
  const ssize_t n = ::read(fd_, &expirations, sizeof expirations);
  const bool jumped = n < 0 && errno == ECANCELED;
  // Re-arm in every case: a cancelled timer stays cancelled until set again.
  Arm();
  if (fd_ < 0 && notifier_) notifier_->setEnabled(false);
  if ((jumped || n > 0) && on_jump) on_jump();
}
