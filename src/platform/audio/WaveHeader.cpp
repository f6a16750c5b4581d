// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/WaveHeader.h"

#include <algorithm>
#include <cstring>

#include "platform/audio/SoundFormatError.h"

namespace {

// Recognises a RIFF wave and works out the form, place and length of its samples. ReadWaveHeader
// walks the chunks that follow the 12-byte head, keeps the format chunk and stops at the data
// chunk, so the format has to come first. Only then are the fields decoded and checked, and what
// cannot be played is thrown out. Numbers are put together byte by byte, low byte first, whatever
// the byte order of the machine.
std::uint32_t Le32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
int Le16(const unsigned char* p) { return p[0] | (p[1] << 8); }

}  // namespace

bool IsRiffWave(const unsigned char* head, std::int64_t size) {
  return size >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0;
}

WaveHeader ReadWaveHeader(const ReadAtFn& read, std::int64_t file_size) {
  std::int64_t at = 12;
  unsigned char fmt[40] = {};
  std::uint32_t fmt_len = 0;
  std::int64_t data_at = -1, data_len = 0;
  // The count bounds the walk through a file made of very many tiny chunks.
  for (int chunks = 0; chunks < 1000 && at + 8 <= file_size; ++chunks) {
    unsigned char head[8];
    if (!read(head, 8, at)) break;
    const std::uint32_t len = Le32(head + 4);
    if (std::memcmp(head, "fmt ", 4) == 0) {
      // A longer format chunk is clipped to the buffer; one that cannot be read counts as absent
      // and is refused below.
      fmt_len = std::min<std::uint32_t>(len, sizeof fmt);
      if (!read(fmt, fmt_len, at + 8)) fmt_len = 0;
    } else if (std::memcmp(head, "data", 4) == 0) {
      data_at = at + 8;
      // A header may claim more than the file holds.
      data_len = std::min<std::int64_t>(len, file_size - data_at);
      break;
    }
    // Chunks are padded to an even length: one of 5 bytes at 12 puts the next at 12 + 8 + 5 + 1 =
    // 26. The 64-bit sum cannot wrap on a huge length.
    at += 8 + static_cast<std::int64_t>(len) + (len & 1);
  }
  if (fmt_len < 16 || data_at < 0) throw SoundFormatError("not a wave file");
  int tag = Le16(fmt);
  WaveHeader h;
  h.channels = Le16(fmt + 2);
  h.rate = static_cast<int>(Le32(fmt + 4));
  const int block = Le16(fmt + 12);
  h.bits = Le16(fmt + 14);
  h.data_at = data_at;
  h.data_len = data_len;
  if (tag == 0xFFFE && fmt_len >= 26) tag = Le16(fmt + 24);  // the extensible form's sub-format
  using Kind = WaveHeader::Kind;
  struct Known {
    int tag, bits;
    Kind kind;
  };
  static constexpr Known kKnown[] = {
      {1, 8, Kind::U8},   {1, 16, Kind::S16}, {1, 24, Kind::S24},  {1, 32, Kind::S32},
      {3, 32, Kind::F32}, {3, 64, Kind::F64}, {7, 8, Kind::MuLaw}, {6, 8, Kind::ALaw},
  };
  // Whatever matches no row stays Compressed, even a known tag with another sample size, such as
  // tag 1 with 12 bits.
  h.kind = Kind::Compressed;
  for (const Known& k : kKnown)
    if (k.tag == tag && k.bits == h.bits) h.kind = k.kind;
  // A rate of 2^31 or more has turned negative in the cast and fails the lower bound.
  const bool sane = h.channels >= 1 && h.channels <= 8 && h.rate >= 1000 && h.rate <= 384000;
  if (h.kind == Kind::Compressed) {
    if (!sane || block <= 0 || data_len <= 0) throw SoundFormatError("unsupported wave format");
    return h;
  }
  // Two channels of 24 bits make 6 bytes; the data must hold at least one such frame.
  h.frame_bytes = h.channels * h.bits / 8;
  if (!sane || h.frame_bytes <= 0) throw SoundFormatError("unsupported wave format");
  if (data_len < h.frame_bytes) throw SoundFormatError("no sound in the wave file");
  return h;
}
