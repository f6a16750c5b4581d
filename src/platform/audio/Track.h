// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/audio/AudioEngine.h"
#include "platform/audio/EngineSeams.h"
#include "platform/audio/BlockRing.h"

class EngineImpl;
class Source;

// One opened file: a reader thread that opens, parses and renders it into a
// ring of blocks, and the state the player and the audio callback share
// through atomics. Play numbers: the reader renders for `target_`; a play
// plays `playing_` (0: none), and a new play or a stop moves `target_` on so
// the reader starts over from the beginning.
class TrackImpl final : public audio::Track {
 public:
  TrackImpl(EngineImpl& engine, std::string path, std::uint64_t owner,
            std::shared_ptr<const audio::ReadHook> hook);
  ~TrackImpl();

  // Player (UI thread).
  audio::Outcome WaitOpened(int ms, std::string* error) override;
  std::uint64_t Play() override;
  void Stop() override;
  bool IsPlaying() const override;
  bool Failed(std::string* error) const override;
  std::string PlayError() const override;
  void Release() override;

  // Audio callback: adds this track's frames to `out`. Returns the play that
  // ended within these frames (0: none); *failed when it ended by failing.
  std::uint64_t Mix(float* out, int frames, bool* failed);
  // Ends a running play that cannot go on (the device failed) for the reason
  // `why`: the play's number, or 0 when none was running.
  std::uint64_t Abort(const std::string& why);

  // Engine: asks the reader to end; whether it has; joins it.
  void Quit();
  bool ReaderDone() const { return reader_done_.load(); }
  void Join();

  const std::uint64_t owner;
  int slot = -1;

 private:
  void Run();
  void SetOpened(audio::Outcome outcome, const std::string& error);
  void SetPlayError(const std::string& why);
  void Wake();

  EngineImpl& engine_;
  const std::string path_;
  std::shared_ptr<const audio::ReadHook> hook_;
  BlockRing ring_;
  std::thread reader_;

  std::atomic<std::uint64_t> target_{1};
  std::atomic<std::uint64_t> playing_{0};
  std::atomic<bool> failed_{false};
  std::atomic<bool> quit_{false};
  std::atomic<bool> reader_done_{false};
  std::atomic<std::uint32_t> wake_{0};

  std::uint64_t started_ = 0;  // player: the last play started

  std::uint64_t heard_ = 0;  // audio callback: the play whose first sound is noted
  int offset_ = 0;           // audio callback: frames of the front block used

  mutable std::mutex mutex_;  // the outcome of opening; never held across work
  std::condition_variable opened_cv_;
  audio::Outcome opened_ = audio::Outcome::Pending;
  std::string error_;
  std::string play_error_;  // why the latest failed play failed
};
