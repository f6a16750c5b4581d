// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The boundary between the player (in the program) and the audio engine
// (the module tickwell_audio.so, loaded at the first sound). Neither side
// throws across it. The module is built from the same sources with the same
// compiler, so C++ types pass unchanged.

#include <cstdint>
#include <string>

namespace audio {

// Raised when the boundary (this file or the module's test entry,
// EngineSeams.h) changes in a way the other side must follow.
constexpr int kApiVersion = 4;

enum class Outcome { Pending, Ready, Failed };

// The longest the engine waits for the sound server to open or close the
// device before it gives the open up (the plays waiting for it fail).
constexpr int kDeviceWaitMs = 2000;

// One opened file. Every call returns at once: reading and decoding happen
// on the track's own reader thread, and the audio callback only copies what
// the reader has made.
class Track {
 public:
  // Waits up to `ms` for the reader to have understood the file (Ready) or
  // refused it (Failed, with a reason in *error).
  virtual Outcome WaitOpened(int ms, std::string* error) = 0;
  // Plays from the beginning; returns the play's number, which the end
  // notification carries.
  virtual std::uint64_t Play() = 0;
  // Ends the running play without an end notification.
  virtual void Stop() = 0;
  virtual bool IsPlaying() const = 0;
  // The file turned out unplayable after WaitOpened gave up waiting.
  virtual bool Failed(std::string* error) const = 0;
  // Why the latest play failed (a read error, a file cut short, no sample,
  // the audio device lost and not found again).
  virtual std::string PlayError() const = 0;
  // Hands the track back: the pointer is dead when this returns, and the
  // engine ends the reader and frees the rest in the background.
  virtual void Release() = 0;

 protected:
  ~Track() = default;
};

// Called on the audio thread (or the engine's control thread) when a play
// ends by itself (failed: the file or the device gave up during the play;
// Track::PlayError() says why).
using EndSink = void (*)(std::uint64_t owner, std::uint64_t play, bool failed);

class Engine {
 public:
  virtual void SetEndSink(EndSink sink) = 0;
  // Opens `path` (bytes as the file system takes them) for the player
  // `owner`. Never null.
  virtual Track* OpenTrack(const std::string& path, std::uint64_t owner) = 0;
  // Asks for the audio device and waits up to `ms` for the outcome. A failed
  // open leaves nothing behind: the next call tries the real device again.
  // An open the sound server does not finish within kDeviceWaitMs fails;
  // every play waiting for it ends, failed.
  virtual Outcome EnsureDevice(int ms, std::string* error) = 0;
  // A play has ended or been stopped: the device closes after the idle delay
  // unless a play starts.
  virtual void NoteIdle() = 0;
  virtual void SetIdleCloseMs(int ms) = 0;
  virtual bool DeviceOpen() const = 0;
  virtual int DeviceOpens() const = 0;
  // Loads the MIDI sound font in the background; a font that failed to load
  // is tried again.
  virtual void PrepareMidi() = 0;
  // Steady-clock nanoseconds of the latest play's first audible sample.
  virtual std::int64_t LastFirstSoundNs() const = 0;
  // Ends everything and joins every thread the engine started. Called once,
  // when the program ends.
  virtual void Shutdown() = 0;

 protected:
  ~Engine() = default;
};

}  // namespace audio

// The module's entry for the program: its engine, or null when the module
// was built for another version of this boundary. (The tests' entry is in
// EngineSeams.h; the program never looks it up.)
extern "C" audio::Engine* tickwell_audio_engine(int api_version);
