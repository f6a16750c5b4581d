// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/WaveSource.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/audio/SoundFile.h"
#include "platform/audio/SoundFormatError.h"

namespace {

// Bytes of a wave read from the file at a time.
constexpr std::size_t kReadBytes = 32768;
// A compressed wave is decoded whole; larger ones are refused.
constexpr std::int64_t kMaxCompressedBytes = 16 << 20;

std::int16_t MuLaw(unsigned char u) {
  u = static_cast<unsigned char>(~u);
  int t = ((u & 0x0F) << 3) + 0x84;
  t <<= (u & 0x70) >> 4;
  return static_cast<std::int16_t>((u & 0x80) ? (0x84 - t) : (t - 0x84));
}

std::int16_t ALaw(unsigned char a) {
  a ^= 0x55;
  int t = (a & 0x0F) << 4;
  const int seg = (a & 0x70) >> 4;
  if (seg == 0) {
    t += 8;
  } else {
    t += 0x108;
    t <<= seg - 1;
  }
  return static_cast<std::int16_t>((a & 0x80) ? t : -t);
}

// A float sample as the converter takes it: what is no number is silence,
// and what lies beyond full scale is full scale (the converter's filter
// would spread an infinity, or a sum beyond the float range, over its
// neighbours as samples that are no numbers).
float FullScale(double v) {
  return std::isfinite(v) ? static_cast<float>(std::clamp(v, -1.0, 1.0)) : 0.0f;
}

using Kind = WaveHeader::Kind;

// The SDL sample format that a kind is handed to the converter in (some
// kinds are widened or narrowed first).
SDL_AudioFormat ConverterFormat(Kind kind) {
  switch (kind) {
    case Kind::U8: return AUDIO_U8;
    case Kind::S16: return AUDIO_S16LSB;
    case Kind::S24: return AUDIO_S32SYS;
    case Kind::S32: return AUDIO_S32LSB;
    case Kind::F32: return AUDIO_F32SYS;
    case Kind::F64: return AUDIO_F32SYS;
    case Kind::MuLaw:
    case Kind::ALaw: return AUDIO_S16SYS;
    case Kind::Compressed: break;
  }
  return 0;
}

class WaveSource : public Source {
 public:
  ~WaveSource() override {
    if (conv_) SDL_FreeAudioStream(conv_);
    if (memory_) SDL_FreeWAV(memory_);
  }

  // Streams `header.data_len` bytes from the file.
  WaveSource(std::shared_ptr<SoundFile> file, const WaveHeader& header)
      : file_(std::move(file)), kind_(header.kind) {
    offset_ = header.data_at;
    size_ = header.data_len;
    frame_bytes_ = header.frame_bytes;
    MakeConverter(ConverterFormat(kind_), header.channels, header.rate);
  }

  // Plays what SDL decoded into memory.
  WaveSource(Uint8* data, Uint32 len, const SDL_AudioSpec& spec) : kind_(Kind::S16), memory_(data) {
    size_ = len;
    frame_bytes_ = (SDL_AUDIO_BITSIZE(spec.format) / 8) * spec.channels;
    MakeConverter(spec.format, spec.channels, spec.freq);
  }

  int Render(float* out, int frames, bool* end, const std::function<bool()>& cancelled) override {
    const int want = frames * 2 * static_cast<int>(sizeof(float));
    while (SDL_AudioStreamAvailable(conv_) < want && !flushed_) {
      if (cancelled()) return 0;
      Feed();
    }
    const int got = std::max(SDL_AudioStreamGet(conv_, out, want), 0);
    *end = flushed_ && SDL_AudioStreamAvailable(conv_) == 0;
    return got / static_cast<int>(2 * sizeof(float));
  }

  void Rewind() override {
    pos_ = 0;
    flushed_ = false;
    SDL_AudioStreamClear(conv_);
  }

 private:
  void MakeConverter(SDL_AudioFormat fmt, int channels, int rate) {
    conv_ = SDL_NewAudioStream(fmt, static_cast<Uint8>(channels), rate, AUDIO_F32SYS, 2, kEngineRate);
    if (!conv_) throw SoundFormatError(std::string("cannot convert this wave: ") + SDL_GetError());
  }

  void Flush() {
    SDL_AudioStreamFlush(conv_);
    flushed_ = true;
  }

  // One block of the source into the converter; flushes it at the end.
  void Feed() {
    std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(size_ - pos_, kReadBytes));
    n -= n % static_cast<std::size_t>(frame_bytes_);
    if (n == 0) return Flush();
    const unsigned char* src = nullptr;
    if (memory_) {
      src = memory_ + pos_;
    } else {
      raw_.resize(n);
      // The file shrank or cannot be read any more: this play fails.
      if (!file_->ReadAt(raw_.data(), n, offset_ + pos_))
        throw SoundReadError("the sound file was cut short or cannot be read");
      src = raw_.data();
    }
    pos_ += static_cast<std::int64_t>(n);
    switch (kind_) {
      case Kind::S24: {
        cooked_.resize(n / 3 * 4);
        auto* dst = reinterpret_cast<std::int32_t*>(cooked_.data());
        for (std::size_t i = 0; i < n / 3; ++i)
          dst[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(src[3 * i]) << 8 |
                                             static_cast<std::uint32_t>(src[3 * i + 1]) << 16 |
                                             static_cast<std::uint32_t>(src[3 * i + 2]) << 24);
        break;
      }
      case Kind::F32: {
        cooked_.resize(n);
        auto* dst = reinterpret_cast<float*>(cooked_.data());
        for (std::size_t i = 0; i < n / 4; ++i) {
          float v;
          std::memcpy(&v, src + 4 * i, 4);
          dst[i] = FullScale(v);
        }
        break;
      }
      case Kind::F64: {
        cooked_.resize(n / 2);
        auto* dst = reinterpret_cast<float*>(cooked_.data());
        for (std::size_t i = 0; i < n / 8; ++i) {
          double v;
          std::memcpy(&v, src + 8 * i, 8);
          dst[i] = FullScale(v);
        }
        break;
      }
      case Kind::MuLaw:
      case Kind::ALaw: {
        cooked_.resize(n * 2);
        auto* dst = reinterpret_cast<std::int16_t*>(cooked_.data());
        for (std::size_t i = 0; i < n; ++i) dst[i] = kind_ == Kind::MuLaw ? MuLaw(src[i]) : ALaw(src[i]);
        break;
      }
      default:
        SDL_AudioStreamPut(conv_, src, static_cast<int>(n));
        return;
    }
    SDL_AudioStreamPut(conv_, cooked_.data(), static_cast<int>(cooked_.size()));
  }

  std::shared_ptr<SoundFile> file_;
  Kind kind_;
  Uint8* memory_ = nullptr;
  std::int64_t offset_ = 0, size_ = 0, pos_ = 0;
  int frame_bytes_ = 1;
  bool flushed_ = false;
  SDL_AudioStream* conv_ = nullptr;
  std::vector<unsigned char> raw_, cooked_;
};

}  // namespace

std::unique_ptr<Source> MakeWaveSource(std::shared_ptr<SoundFile> file, const WaveHeader& header) {
  if (header.kind != Kind::Compressed) return std::make_unique<WaveSource>(std::move(file), header);
  if (file->size() > kMaxCompressedBytes) throw SoundFormatError("compressed wave too large");
  std::vector<unsigned char> bytes(static_cast<std::size_t>(file->size()));
  if (!file->ReadAt(bytes.data(), bytes.size(), 0)) throw SoundFormatError("cannot read the wave");
  // SDL sets aside what the data chunk claims before it reads the chunk: a
  // small file claiming gigabytes is given the length it holds.
  if (header.data_at >= 4 && header.data_at <= file->size()) {
    const auto held = static_cast<std::uint32_t>(header.data_len);
    for (int i = 0; i < 4; ++i)
      bytes[static_cast<std::size_t>(header.data_at - 4 + i)] =
          static_cast<unsigned char>(held >> (8 * i));
  }
  SDL_AudioSpec spec{};
  Uint8* buf = nullptr;
  Uint32 len = 0;
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw || !SDL_LoadWAV_RW(rw, 1, &spec, &buf, &len) || len == 0) {
    if (buf) SDL_FreeWAV(buf);
    throw SoundFormatError("cannot decode the wave");
  }
  try {
    return std::make_unique<WaveSource>(buf, len, spec);
  } catch (...) {
    SDL_FreeWAV(buf);
    throw;
  }
}
