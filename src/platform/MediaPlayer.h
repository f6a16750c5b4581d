// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The hidden media player: one file at a time, played without waiting, with
// a notification when a play ends (delivered on the UI thread through the
// event loop, after the operation that caused it). Stopping and closing send
// a notification too. Open() throws MediaError for a file it cannot decode;
// Play() throws it when it cannot start, and a play that fails after it has
// started is reported through on_error, never as an end.
class MediaPlayer {
 public:
  virtual ~MediaPlayer() = default;
  virtual void SetFileName(const QString& path) = 0;
  virtual QString FileName() const = 0;
  virtual void Open() = 0;
  // Plays from the beginning (a play asked for at the end of the file starts
  // from the beginning). Notify: send the end notification.
  virtual void Play() = 0;
  virtual bool IsPlaying() const = 0;
  virtual void Stop() = 0;
  virtual void Close() = 0;
  // A hint that `path` may be opened later (an armed alarm's sound): the
  // player may get ready for it in the background, so that the play starts
  // at once. Opens nothing and never fails.
  virtual void PrepareFor(const QString& path) { (void)path; }
  // Called for every notification.
  std::function<void()> on_notify;
  // Called in place of the end notification when a play fails: a read
  // error, a file cut short or emptied, a play that made no sample, the
  // audio device lost and not found again. `why` is for the message.
  std::function<void(const std::string& why)> on_error;
};

// The real player. The sound stack (SDL's audio and fluidsynth) lives in a
// module of its own, tickwell_audio.so, loaded at the first Open() or ahead
// of it by PrepareFor(); until then the program holds none of it. The
// module is looked for beside the executable, then in
// ../lib/tickwell/ relative to it. When it cannot be loaded, Open() throws
// MediaError and nothing else changes.
//
// Wave files are streamed from the file, MIDI files played by a synthesiser
// of their own (fluidsynth, with a shared General MIDI sound font). Only
// regular files are opened. Every file is read, parsed and rendered on a
// reader thread of its own into a small ring of blocks that the audio
// callback only copies; the calls of this interface never wait for it nor
// for the disk. Open() waits a short while (SetMediaOpenWaitMs) for the
// reader to understand the file, and asks for the device, so that a file it
// cannot play throws MediaError at once; when the disk is slower than that,
// Open() returns and a play of a file that turns out unplayable fails
// (on_error), after which the next Play() throws MediaError. A play whose
// data is late is silent until the data comes.
//
// The audio device: a play that finds it cannot be opened throws MediaError
// (at once, or through on_error when the sound server answers later than
// SetMediaOpenWaitMs). A device that the server drops while a play runs is
// closed and opened again; the play goes on when that succeeds within 2 s,
// else it fails. An open that the server does not finish within 2 s fails.
//
// Memory: a PCM or float wave is streamed whatever its size; a MIDI file is
// refused above 8 MiB, a compressed wave (ADPCM and the like) above 16 MiB.
std::unique_ptr<MediaPlayer> CreateSdlMediaPlayer();

// The process's one audio device is opened by Open() or Play() and closed
// this long (default 3000 ms) after the last play has ended or been stopped.
// When the device cannot be opened, Play() fails and the next one tries
// again.
bool AudioDeviceIsOpen();
int AudioDeviceOpenCount();  // how many times it has been opened
void SetAudioDeviceIdleCloseMs(int ms);
// How long Open() and Play() wait at most for the reader and the device
// (default 20 ms).
void SetMediaOpenWaitMs(int ms);
int MediaOpenWaitMs();
// Steady-clock nanoseconds at which the latest play first made an audible
// sample (0: none yet); for measurements.
std::int64_t LastFirstSoundNs();
