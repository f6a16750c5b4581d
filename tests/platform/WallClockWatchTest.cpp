// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/WallClockWatch.h"

namespace {

// The watch's descriptor reports through the event loop and is armed again
// after every report. Here the descriptor is made to run out: a horizon of
// 1 ms runs out at once, again and again, and each time the watch must
// report and arm itself anew.
TEST(WallClockWatchTest, ReportsThroughTheEventLoopAndArmsItselfAgain) {
  int reports = 0;
  WallClockWatch watch([&reports] { ++reports; }, nullptr, 1);
  ASSERT_TRUE(watch.Active()) << "this kernel offers timer descriptors";
  EXPECT_EQ(reports, 0) << "nothing is reported outside the event loop";
  EXPECT_TRUE(QTest::qWaitFor([&reports] { return reports >= 3; }, 10000));
  EXPECT_TRUE(watch.Active());
}

// Sets the real-time clock to the value it has: a setting of the clock,
// which the kernel tells every watcher of it, without moving the time (by
// the microseconds between the read and the write at most). 0, or errno.
int SetTheClockToItself() {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return ::clock_settime(CLOCK_REALTIME, &now) == 0 ? 0 : errno;
}

// What the watch is for: a setting of the machine's clock reaches it, with
// the default horizon that never runs out, and it is reported again after
// the watch has armed itself anew.
TEST(WallClockWatchTest, ASettingOfTheClockIsReportedEveryTime) {
  int reports = 0;
  WallClockWatch watch([&reports] { ++reports; });
  ASSERT_TRUE(watch.Active()) << "this kernel offers timer descriptors";
  QCoreApplication::processEvents();
  EXPECT_EQ(reports, 0) << "a clock nobody set is not reported";

  if (const int error = SetTheClockToItself(); error != 0) {
    if (error == EPERM)
      GTEST_SKIP() << "this process may not set the real-time clock (EPERM: run as root, "
                      "with CAP_SYS_TIME), so no clock setting can be made to reach the watch";
    FAIL() << "clock_settime: " << std::strerror(error);
  }
  ASSERT_TRUE(QTest::qWaitFor([&reports] { return reports >= 1; }, 10000));
  EXPECT_EQ(reports, 1);

  ASSERT_EQ(SetTheClockToItself(), 0);
  EXPECT_TRUE(QTest::qWaitFor([&reports] { return reports >= 2; }, 10000))
      << "the watch was armed again after the first report";
  EXPECT_EQ(reports, 2);
  EXPECT_TRUE(watch.Active());
}

}  // namespace
