// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <random>

// The program's pseudo-random generator.
class Random {
 public:
  virtual ~Random() = default;
  virtual void Seed(std::uint64_t seed) = 0;
  // A uniformly distributed integer from 0 to n - 1 (0 when n <= 0).
  virtual int Next(int n) = 0;
};

class StdRandom : public Random {
 public:
  void Seed(std::uint64_t seed) override { engine_.seed(seed); }
  int Next(int n) override;

 private:
  std::mt19937_64 engine_{0};
};
