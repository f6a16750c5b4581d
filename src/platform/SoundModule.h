// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/MediaPlayer.h"
#include "platform/audio/AudioEngine.h"

// The audio engine module (tickwell_audio.so): found, loaded with dlopen and
// asked for its engine on first use. A module that cannot be loaded is not
// looked for again while its files stay as they were (each use fails with
// the same error at once, and no loader starts); a file that appears, goes
// or changes is tried again. Once loaded it stays for the rest of the run;
// its threads are ended and joined when the application object goes (or at
// exit without one).
class SoundModule {
 public:
  // Tries each path in turn.
  explicit SoundModule(QStringList candidates);
  ~SoundModule();
  SoundModule(const SoundModule&) = delete;
  SoundModule& operator=(const SoundModule&) = delete;

  // The program's module: SetAudioModulePath()'s path when one is set, else
  // beside the executable, else ../lib/tickwell/ relative to it.
  static SoundModule& Process();

  // The engine, loading the module first when needed (and waiting for a
  // load already under way). Throws MediaError when it cannot be loaded or
  // the engine has ended.
  audio::Engine& Engine();
  // The engine when loaded, else null; never loads nor waits for a load.
  audio::Engine* Loaded();
  // Starts loading in the background (and the MIDI sound font with it).
  void LoadAhead(bool midi);
  // Waits for a background load under way (UI thread).
  void WaitForLoad();
  // How many times the module was looked for (for tests).
  int Attempts() const { return attempts_.load(); }

 private:
  // What the candidate files were when a load failed: each one's device,
  // inode, size and times, or that it was not there.
  QByteArray CandidateFiles() const;
  // Whether the last load failed and the files are still the same.
  bool KnownToFail();

  const QStringList candidates_;
  std::mutex mutex_;  // held while loading
  std::atomic<audio::Engine*> engine_{nullptr};
  std::thread loader_;  // used from the UI thread only
  std::atomic<bool> loader_done_{false};
  std::atomic<bool> want_midi_{false};
  std::atomic<int> attempts_{0};
  // The failed load (under mutex_): the files as they were, and its error.
  bool failed_ = false;
  QByteArray failed_files_;
  std::string failed_error_;
};

// Where the program's module is; for tests and benchmarks, whose
// executables do not sit beside it. Call before the first sound.
void SetAudioModulePath(const QString& path);

// A player on a module of its own choosing (tests: a missing or broken
// module). The module must outlive the player.
std::unique_ptr<MediaPlayer> CreateModuleMediaPlayer(SoundModule& module);

// True once the engines have ended (the application object has gone).
bool AudioEnded();

// The engines' end sink, which hands the end of a play to its player: runs
// on the audio thread (the players' side lives with them).
void PlayerEnded(std::uint64_t owner, std::uint64_t play, bool failed);
