// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Random.h"

// A non-positive n returns before the draw, leaving the engine's sequence unmoved.
int StdRandom::Next(int n) {
  if (n <= 0) return 0;
  return static_cast<int>(std::uniform_int_distribution<int>(0, n - 1)(engine_));
}
