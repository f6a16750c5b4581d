// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <ctime>

#include "platform/MachineWakeup.h"

namespace {

// The kernel's view of a timer descriptor of this process: its clock and
// the time left ("it_value: (seconds, nanoseconds)").
struct TimerInfo {
  int clockid = -1;
  long long left_ms = -1;
};
TimerInfo ReadTimer(int fd) {
  QFile file(QStringLiteral("/proc/self/fdinfo/%1").arg(fd));
  TimerInfo info;
  if (!file.open(QIODevice::ReadOnly)) return info;
  const QString text = QString::fromLatin1(file.readAll());
  const auto clock = QRegularExpression(QStringLiteral("clockid:\\s*(\\d+)")).match(text);
  const auto left =
      QRegularExpression(QStringLiteral("it_value:\\s*\\((\\d+),\\s*(\\d+)\\)")).match(text);
  if (clock.hasMatch()) info.clockid = clock.captured(1).toInt();
  if (left.hasMatch())
    info.left_ms = left.captured(1).toLongLong() * 1000 + left.captured(2).toLongLong() / 1000000;
  return info;
}

long long NowUtcMs() {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

// The program's own alarm timer as the kernel has it: a CLOCK_REALTIME_ALARM
// descriptor, armed for the instant asked, moved, and disarmed.
TEST(AlarmTimerTest, TheKernelHoldsTheInstantAsked) {
  AlarmTimerWakeup timer;
  if (!timer.Usable())
    GTEST_SKIP() << "this process may not make a CLOCK_REALTIME_ALARM timer (it needs "
                    "CAP_WAKE_ALARM: run as root)";
  EXPECT_EQ(ReadTimer(timer.Fd()).clockid, CLOCK_REALTIME_ALARM);
  EXPECT_EQ(ReadTimer(timer.Fd()).left_ms, 0) << "made disarmed";
  timer.WakeAt(NowUtcMs() + 100000);
  EXPECT_NEAR(ReadTimer(timer.Fd()).left_ms, 100000, 2000);
  timer.WakeAt(NowUtcMs() + 3600000);
  EXPECT_NEAR(ReadTimer(timer.Fd()).left_ms, 3600000, 2000);
  timer.WakeAt(-1);
  EXPECT_EQ(timer.Fd(), -1) << "removed with its descriptor";
  timer.WakeAt(NowUtcMs() + 60000);
  EXPECT_EQ(ReadTimer(timer.Fd()).clockid, CLOCK_REALTIME_ALARM);
  EXPECT_NEAR(ReadTimer(timer.Fd()).left_ms, 60000, 2000) << "armed again";
}

}  // namespace
