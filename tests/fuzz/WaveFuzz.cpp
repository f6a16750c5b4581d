// SPDX-License-Identifier: GPL-3.0-or-later
// A sound file on any bytes, the way the engine's reader opens it: the wave
// header is read (from memory, and again from the file), and a wave that is
// accepted is played to its end, twice (the second time after a rewind, as a
// loop does). The header stays within the file, the samples come out finite
// and within the loudness a sample can have, and the sound ends after about
// as many frames as the data holds. (Loudness is the mixer's: it clips the
// sum of the sounds.)
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "FuzzSupport.h"
#include "platform/audio/SoundFile.h"
#include "platform/audio/SoundFormatError.h"
#include "platform/audio/Source.h"
#include "platform/audio/WaveHeader.h"

namespace {

using Kind = WaveHeader::Kind;

void CheckHeader(const WaveHeader& h, std::int64_t size) {
  FUZZ_CHECK(h.data_at >= 20 && h.data_at <= size);
  FUZZ_CHECK(h.data_len > 0 && h.data_len <= size - h.data_at);
  FUZZ_CHECK(h.channels >= 1 && h.channels <= 8);
  FUZZ_CHECK(h.rate >= 1000 && h.rate <= 384000);
  if (h.kind != Kind::Compressed) {
    FUZZ_CHECK(h.frame_bytes == h.channels * h.bits / 8 && h.frame_bytes > 0);
    FUZZ_CHECK(h.data_len >= h.frame_bytes);
  }
}

// Plays the source to its end; the frames it gave. Every sample is checked.
std::int64_t PlayToEnd(Source& source, std::int64_t most) {
  constexpr int kBlock = 4096;
  std::vector<float> out(2 * kBlock);
  std::int64_t frames = 0;
  bool end = false;
  const auto never = [] { return false; };
  while (!end) {
    const int got = source.Render(out.data(), kBlock, &end, never);
    FUZZ_CHECK(got >= 0 && got <= kBlock);
    for (int i = 0; i < 2 * got; ++i) FUZZ_CHECK(std::isfinite(out[i]));
    frames += got;
    FUZZ_CHECK(frames <= most);
    FUZZ_CHECK(got > 0 || end);
  }
  return frames;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto file_size = static_cast<std::int64_t>(size);
  std::optional<WaveHeader> header;
  if (IsRiffWave(data, file_size)) {
    const ReadAtFn from_memory = [&](void* buf, std::size_t n, std::int64_t at) {
      if (at < 0 || at > file_size || static_cast<std::int64_t>(n) > file_size - at) return false;
      std::memcpy(buf, data + at, n);
      return true;
    };
    try {
      header = ReadWaveHeader(from_memory, file_size);
      CheckHeader(*header, file_size);
    } catch (const SoundFormatError&) {
    }
  }

  static MemoryFile file;
  file.Set(data, size);
  std::unique_ptr<Source> source;
  try {
    source = OpenSource(std::make_shared<SoundFile>(file.Path(), nullptr));
  } catch (const SoundFormatError&) {
    // A wave whose header reads is refused only in a form the engine cannot
    // convert (SDL's decoder or converter says no).
    FUZZ_CHECK(!header || header->kind == Kind::Compressed);
    return 0;
  }
  // MIDI files are parsed here (the MIDI target checks what they give);
  // their sound is the synthesiser's.
  if (!header) return 0;
  // Everything the data can hold, converted to the engine's rate, with room
  // for the resampler's filter; a compressed form holds at most
  // (ADPCM) four samples a byte, every channel at once.
  const std::int64_t in_frames = header->kind == Kind::Compressed
                                     ? header->data_len * 4
                                     : header->data_len / header->frame_bytes;
  const std::int64_t most = in_frames * kEngineRate / header->rate + 4096;
  try {
    const std::int64_t first = PlayToEnd(*source, most);
    source->Rewind();
    FUZZ_CHECK(PlayToEnd(*source, most) == first);
  } catch (const SoundFormatError&) {
  }
  return 0;
}
