// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

// Frames handed from a track's reader thread (the one producer) to the audio
// callback (the one consumer) without a lock. Each block carries the number
// of the play it was made for, so the consumer drops what a newer play made
// stale, and marks the end of the sound.
struct Block {
  static constexpr int kFrames = 1024;
  std::uint64_t play = 0;
  int frames = 0;
  bool end = false;     // the sound ends after these frames
  bool failed = false;  // with `end`: the play failed (Track::PlayError says why)
  bool loud = false;    // holds an audible sample
  float samples[2 * kFrames];
};

class BlockRing {
 public:
  static constexpr int kBlocks = 16;  // about 0.37 s at 44.1 kHz

  BlockRing() : blocks_(std::make_unique<std::array<Block, kBlocks>>()) {}

  // Producer: the block to fill next, or null while the ring is full.
  Block* BeginWrite() {
    const std::uint64_t tail = tail_.load(std::memory_order_relaxed);
    if (tail - head_.load(std::memory_order_acquire) >= kBlocks) return nullptr;
    return &(*blocks_)[tail % kBlocks];
  }
  void CommitWrite() {
    tail_.store(tail_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
  }

  // Consumer: the oldest block, or null while the ring is empty.
  Block* Front() {
    const std::uint64_t head = head_.load(std::memory_order_relaxed);
    if (head == tail_.load(std::memory_order_acquire)) return nullptr;
    return &(*blocks_)[head % kBlocks];
  }
  void Pop() { head_.store(head_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

 private:
  std::unique_ptr<std::array<Block, kBlocks>> blocks_;
  std::atomic<std::uint64_t> head_{0}, tail_{0};
};
