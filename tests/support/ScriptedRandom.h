// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <deque>

#include "platform/Random.h"

// Hands out queued values (each reduced modulo n); 0 once the queue is empty.
class ScriptedRandom : public Random {
 public:
  void Seed(std::uint64_t seed) override { last_seed = seed; }
  int Next(int n) override;
  void Push(int v) { queue.push_back(v); }

  std::deque<int> queue;
  std::uint64_t last_seed = 0;
  int draws = 0;
};
