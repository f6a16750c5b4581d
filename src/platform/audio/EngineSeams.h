// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The audio engine module's second entry: the seams the tests (and the sound
// benchmark) drive the engine through. The program never looks this entry
// up, and its boundary (AudioEngine.h) has none of them. The entry shares
// the boundary's version: a change here raises audio::kApiVersion.

#include <sys/types.h>

#include <cstddef>
#include <functional>

#include "platform/audio/AudioEngine.h"

namespace audio {

// What the readers call in place of pread(2); tests put a slow disk here. A
// track keeps the hook it was opened with until its reader has ended, which
// may be after the track was released.
using ReadHook = std::function<ssize_t(int fd, void* buf, std::size_t n, off_t offset)>;

// The same engine as tickwell_audio_engine() returns, seen from a test.
class EngineSeams {
 public:
  // The reader function of the tracks opened from now on; null: pread(2).
  virtual void SetReadHook(ReadHook hook) = 0;
  // The next `count` device opens fail.
  virtual void FailDeviceOpens(int count) = 0;
  // The next device open is held for `ms`, as by a sound server that does
  // not answer.
  virtual void HoldNextDeviceOpen(int ms) = 0;
  // The next failure of the device is held `ms` between the ending of the
  // plays that wait for it and the answer to those who asked (as on a busy
  // machine).
  virtual void HoldNextDeviceFailure(int ms) = 0;
  // The open device is lost: removed by the server, or (stall) its callback
  // stops being called.
  virtual void LoseDevice(bool stall) = 0;
  // Runs `hook` (on the control thread, no lock held) when the idle close
  // has found no play and is about to close the device; null: none.
  virtual void SetIdleCloseHook(std::function<void()> hook) = 0;
  // How many reader threads have not been joined yet.
  virtual int LiveReaders() const = 0;

 protected:
  ~EngineSeams() = default;
};

}  // namespace audio

// The module's test entry: the seams of its engine, or null when the module
// was built for another version of the boundary.
extern "C" audio::EngineSeams* tickwell_audio_test_seams(int api_version);
