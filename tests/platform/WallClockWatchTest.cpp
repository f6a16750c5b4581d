#include <gtest/gtest.h>

#include <QTest>

#include "platform/WallClockWatch.h"

namespace {

// The watch's descriptor reports through the event loop and is armed again
// after every report. Setting the machine's real clock (what a jump is) is
// not a test's business, so the descriptor is made to run out instead: a
// horizon of 1 ms runs out at once, again and again, and each time the watch
// must report and arm itself anew.
TEST(WallClockWatchTest, ReportsThroughTheEventLoopAndArmsItselfAgain) {
  int reports = 0;
  WallClockWatch watch([&reports] { ++reports; }, nullptr, 1);
  ASSERT_TRUE(watch.Active()) << "this kernel offers timer descriptors";
  EXPECT_EQ(reports, 0) << "nothing is reported outside the event loop";
  EXPECT_TRUE(QTest::qWaitFor([&reports] { return reports >= 3; }, 10000));
  EXPECT_TRUE(watch.Active());
}

}  // namespace
