// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio/AudioEngine.h"
#include "platform/audio/EngineSeams.h"
#include "platform/audio/WaveHeader.h"

class Source;

// An open sound file on the reader thread: the descriptor, its size and the
// read function (pread(2), or the tests' hook).
class SoundFile {
 public:
  // Opens a regular file for reading; anything else (a directory, a device,
  // a FIFO) is refused without blocking. Throws SoundFormatError.
  SoundFile(const std::string& path, std::shared_ptr<const audio::ReadHook> hook);
  ~SoundFile();
  SoundFile(const SoundFile&) = delete;
  SoundFile& operator=(const SoundFile&) = delete;

  std::int64_t size() const { return size_; }
  // Reads exactly n bytes at offset; false at the end of the file or on an
  // error (EIO, a file cut short).
  bool ReadAt(void* buf, std::size_t n, std::int64_t offset) const;
  ReadAtFn Reader() const {
    return [this](void* buf, std::size_t n, std::int64_t offset) { return ReadAt(buf, n, offset); };
  }

 private:
  int fd_ = -1;
  std::int64_t size_ = 0;
  std::shared_ptr<const audio::ReadHook> hook_;
};

// Reads the file's header and makes the source that plays it: a wave
// streamed from the file, or a MIDI file parsed whole (up to 8 MiB). Throws
// SoundFormatError.
std::unique_ptr<Source> OpenSource(std::shared_ptr<SoundFile> file);
