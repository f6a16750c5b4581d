// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "core/FaceChoice.h"

namespace {

// Runs a table of presses through ShowsCountdownFace and checks which face each one shows. The
// rows fix an order of precedence: a countdown that has just fired shows its face whether armed or
// not, then an unarmed countdown gives the clock, and only after that does the houhou rule decide.
// A negative time since release never counts as quick, and the rule values 0 and 4, which match no
// rule, give the clock.
TEST(FaceChoice, EachRuleChoosesTheFaceOfAPress) {
  // These two values sit on either side of the limit, so a gap of exactly kQuickRepressMs is
  // already a slow press.
  constexpr long long kQuick = kQuickRepressMs - 1;
  constexpr long long kSlow = kQuickRepressMs;
  struct Case {
    const char* what;
    FacePress press;
    bool countdown;
  };
  // Fields: armed, houhou, shift, since release (ms), previous countdown, fired.
  const Case cases[] = {
      {"no countdown armed: the clock", {false, kHouhouReverse, false, kSlow, false, false}, false},
      {"none armed, SHIFT held: the clock", {false, kHouhouShift, true, kSlow, false, false}, false},
      {"none armed, it has just rung: its face", {false, kHouhouShift, false, -1, false, true},
       true},
      {"armed and just rung: its face", {true, kHouhouQuickRepress, false, kSlow, true, true},
       true},
      {"SHIFT rule, held", {true, kHouhouShift, true, kSlow, false, false}, true},
      {"SHIFT rule, not held", {true, kHouhouShift, false, kQuick, false, false}, false},
      {"quick rule, slow press", {true, kHouhouQuickRepress, false, kSlow, false, false}, false},
      {"quick rule, quick after the clock", {true, kHouhouQuickRepress, false, kQuick, false, false},
       true},
      {"quick rule, quick after the countdown",
       {true, kHouhouQuickRepress, false, kQuick, true, false},
       false},
      {"quick rule, first press ever", {true, kHouhouQuickRepress, false, -1, false, false}, false},
      {"quick rule, the boot clock went back",
       {true, kHouhouQuickRepress, false, -5, false, false},
       false},
      {"reverse rule, slow press", {true, kHouhouReverse, false, kSlow, true, false}, true},
      {"reverse rule, quick after the clock", {true, kHouhouReverse, false, kQuick, false, false},
       true},
      {"reverse rule, quick after the countdown",
       {true, kHouhouReverse, false, kQuick, true, false},
       false},
      {"reverse rule, SHIFT changes nothing", {true, kHouhouReverse, true, kQuick, true, false},
       false},
      {"an unknown rule: the clock", {true, 0, true, kQuick, false, false}, false},
      {"an unknown rule above: the clock", {true, 4, true, kQuick, false, false}, false},
  };
  // The message names the row, and EXPECT rather than ASSERT lets the remaining rows run after a
  // failure.
  for (const Case& c : cases) EXPECT_EQ(ShowsCountdownFace(c.press), c.countdown) << c.what;
}

}  // namespace
