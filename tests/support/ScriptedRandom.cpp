// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ScriptedRandom.h"

// Wraps queued values into 0..n-1, so -1 with n = 6 gives 5.
int ScriptedRandom::Next(int n) {
  ++draws;
  if (n <= 0 || queue.empty()) return 0;
  const int v = queue.front();
  queue.pop_front();
  return ((v % n) + n) % n;
}
