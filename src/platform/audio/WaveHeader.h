// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>

// What the header of a RIFF wave file says about its samples.
struct WaveHeader {
  enum class Kind {
    U8, S16, S24, S32, F32, F64, MuLaw, ALaw,
    Compressed,  // ADPCM and the like: decoded whole by the engine
  };
  Kind kind = Kind::S16;
  int channels = 0;
  int rate = 0;
  int bits = 0;
  int frame_bytes = 0;  // bytes of one frame of all channels (uncompressed forms)
  std::int64_t data_at = 0;   // file offset of the samples
  std::int64_t data_len = 0;  // bytes of samples, at most what the file holds
};

// Reads `n` bytes at `offset` into `buf`; false when they cannot be read.
using ReadAtFn = std::function<bool(void* buf, std::size_t n, std::int64_t offset)>;

// True when the first 12 bytes of a file of `size` bytes name a RIFF wave.
bool IsRiffWave(const unsigned char* head, std::int64_t size);

// Reads the chunks of a wave file of `file_size` bytes up to its samples.
// Throws SoundFormatError for what is no wave file, or one with no samples,
// or a format out of range.
WaveHeader ReadWaveHeader(const ReadAtFn& read, std::int64_t file_size);
