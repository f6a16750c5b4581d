// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDateTime>
#include <array>
#include <cmath>
#include <limits>
#include <ostream>
#include <set>
#include <vector>

#include "platform/Clock.h"
#include "platform/Random.h"

// Date-times in failure messages as text.
void PrintTo(const QDateTime& dt, std::ostream* os) {
  *os << (dt.isValid() ? dt.toString(Qt::ISODateWithMs).toStdString() : "invalid");
}

namespace {

// Day counts from 1899-12-30 00:00 and the dates they stand for, worked by
// hand: 46371 days after the epoch is 2026-12-15, 0.3125 of a day is 7:30,
// a day before the epoch plus three quarters of a day is 1899-12-29 18:00,
// 2958465 is the last day of the year 9999.
struct Worked {
  const char* label;
  TDateTime t;
  QDate date;
  int h, m, s, ms;
};
const Worked kWorked[] = {
    {"the epoch", 0.0, {1899, 12, 30}, 0, 0, 0, 0},
    {"a morning", 46371.3125, {2026, 12, 15}, 7, 30, 0, 0},
    {"noon of the next day", 46372.5, {2026, 12, 16}, 12, 0, 0, 0},
    {"a quarter day before the epoch", -0.25, {1899, 12, 29}, 18, 0, 0, 0},
    {"a day and a quarter before the epoch", -1.25, {1899, 12, 28}, 18, 0, 0, 0},
    {"noon of the last day of 9999", 2958465.5, {9999, 12, 31}, 12, 0, 0, 0},
    {"past 9999", 2958466.75, {10000, 1, 1}, 18, 0, 0, 0},
};

TEST(DateTimeTest, DayCountsStandForTheirWorkedDatesAndTimes) {
  for (const Worked& w : kWorked) {
    SCOPED_TRACE(w.label);
    const QDateTime expected(w.date, QTime(w.h, w.m, w.s, w.ms));
    EXPECT_EQ(ToQDateTime(w.t), expected);
    EXPECT_EQ(FromQDateTime(expected), w.t);
    int h = -1, m = -1, s = -1, ms = -1;
    DecodeTime(w.t, &h, &m, &s, &ms);
    EXPECT_EQ((std::vector{h, m, s, ms}), (std::vector{w.h, w.m, w.s, w.ms}));
  }
  EXPECT_EQ(TimeOfDay(46371.3125), 0.3125);
  EXPECT_EQ(TimeOfDay(-0.25), 0.75);
  EXPECT_EQ(TimeOfDay(-1.25), 0.75);
  EXPECT_EQ(TimeOfDay(1e9 + 0.25), 0.25);
  EXPECT_EQ(EncodeTime(7, 30, 0), 0.3125);
  EXPECT_EQ(EncodeTime(18, 0, 0), 0.75);
}

TEST(DateTimeTest, MillisecondsRoundToTheNearestAndTheLastHalfMillisecondToTheNextDay) {
  // 86 399 999.5 ms is 23:59:59.9995, the first moment that rounds to the
  // next midnight.
  const TDateTime half_to_midnight = 86399999.5 / kMsPerDay;
  const struct {
    const char* label;
    TDateTime t;
    QDateTime expected;
    std::array<int, 4> time_of_day;  // h, m, s, ms
  } cases[] = {
      {"23:59:59.9994",
       86399999.4 / kMsPerDay,
       {{1899, 12, 30}, {23, 59, 59, 999}},
       {23, 59, 59, 999}},
      {"23:59:59.9995", half_to_midnight, {{1899, 12, 31}, {0, 0, 0}}, {0, 0, 0, 0}},
      {"23:59:59.9995 of a later day",
       46371 + half_to_midnight,
       {{2026, 12, 16}, {0, 0, 0}},
       {0, 0, 0, 0}},
      {"07:30:00.0004", 46371.3125 + 0.4 / kMsPerDay, {{2026, 12, 15}, {7, 30, 0}}, {7, 30, 0, 0}},
      {"07:30:00.0006",
       46371.3125 + 0.6 / kMsPerDay,
       {{2026, 12, 15}, {7, 30, 0, 1}},
       {7, 30, 0, 1}},
      // A hair before the epoch is the epoch's midnight, not the one a day
      // earlier.
      {"-1e-12 days", -1e-12, {{1899, 12, 30}, {0, 0, 0}}, {0, 0, 0, 0}},
      {"-1e-20 days", -1e-20, {{1899, 12, 30}, {0, 0, 0}}, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(ToQDateTime(c.t), c.expected);
    int h = -1, m = -1, s = -1, ms = -1;
    DecodeTime(c.t, &h, &m, &s, &ms);
    EXPECT_EQ((std::array{h, m, s, ms}), c.time_of_day);
    const double day_fraction = TimeOfDay(c.t);
    EXPECT_GE(day_fraction, 0.0);
    EXPECT_LT(day_fraction, 1.0);
  }
}

TEST(DateTimeTest, CountsWithoutADateGiveNone) {
  for (const double t : {1e300, -1e300, std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN()}) {
    SCOPED_TRACE(t);
    EXPECT_FALSE(ToQDateTime(t).isValid());
  }
}

TEST(StdRandomTest, DrawsEveryValueBelowTheBoundAndRepeatsAfterTheSameSeed) {
  StdRandom random;
  random.Seed(46371);
  std::vector<int> first;
  std::set<int> seen;
  for (int i = 0; i < 600; ++i) {
    const int v = random.Next(6);
    first.push_back(v);
    seen.insert(v);
  }
  EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3, 4, 5}));
  random.Seed(46371);
  for (std::size_t i = 0; i < first.size(); ++i) ASSERT_EQ(random.Next(6), first[i]) << i;
  // One value only, or none at all: 0.
  for (const int n : {1, 0, -3}) EXPECT_EQ(random.Next(n), 0) << n;
}

}  // namespace
