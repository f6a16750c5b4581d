#include "platform/MediaPlayer.h"

#include <SDL2/SDL.h>
#include <fcntl.h>
#include <fluidsynth.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/Application.h"

// How sound is made here. One audio device for the process, opened by the
// first Open() and closed a few seconds after the last play has ended, so an
// idle program holds no stream on the sound server. Its callback (SDL's audio
// thread) mixes every playing track into float stereo at 44.1 kHz:
//   - wave files are streamed from the open file a few kilobytes at a time,
//     so a file of any size costs the same small memory;
//   - MIDI files are parsed into a list of timed events when opened and
//     played by one synthesiser per player, rendered block by block as the
//     device asks, so nothing is rendered ahead and a silent stretch, however
//     long, only advances a counter.
// What is slow (loading the sound font, making a synthesiser, decoding a
// compressed wave) runs on a short-lived worker thread; until it is ready the
// track is silent and does not advance.

namespace {

constexpr int kRate = 44100;
constexpr int kDeviceFrames = 1024;
// Limits of what is read into memory. A wave in plain PCM or float is
// streamed whatever its size; a MIDI file and a compressed wave are held
// whole and are refused above these sizes.
constexpr qint64 kMaxMidiBytes = 8 << 20;
constexpr qint64 kMaxCompressedWaveBytes = 16 << 20;
// Bytes of a wave read at a time by the audio thread.
constexpr std::size_t kWaveReadBytes = 16384;
// The synthesiser's reverb dies away within this time after the last voice.
constexpr int kSynthTailFrames = kRate;

int device_idle_close_ms = 3000;

// General MIDI sound fonts, most preferred first.
const char* const kSoundFonts[] = {
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf3/default-GM.sf3",
};

std::atomic<std::int64_t> last_first_sound_ns{0};

std::int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void PostToUi(std::function<void()> fn) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------
// Tracks: what one player has opened.

class Track {
 public:
  virtual ~Track() = default;
  // Audio thread, engine lock held. Adds up to `frames` stereo frames to
  // `out`; true when the play has ended.
  virtual bool Render(float* out, int frames) = 0;
  // Engine lock held: back to the beginning.
  virtual void Rewind() = 0;

  std::atomic<bool> ready{true};    // prepared; until then silent
  std::atomic<bool> failed{false};  // preparation failed: nothing to play
  // Engine lock.
  bool playing = false;
  bool heard = false;  // this play has made a sound
  bool report_end = false;
  std::uint64_t owner = 0;

 protected:
  // Notes when a play first makes an audible sample (for measurements).
  void NoteSound(const float* samples, int count) {
    if (heard) return;
    for (int i = 0; i < count; ++i) {
      if (std::fabs(samples[i]) > 1e-4f) {
        heard = true;
        last_first_sound_ns = SteadyNs();
        return;
      }
    }
  }
};

// Opens a regular file for reading; anything else (a device, a directory, a
// FIFO) is refused without blocking.
int OpenRegularFile(const QString& path, qint64* size) {
  const QByteArray name = QFile::encodeName(path);
  const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw MediaError("cannot read " + path.toStdString());
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw MediaError("not a regular file: " + path.toStdString());
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  *size = static_cast<qint64>(st.st_size);
  return fd;
}

bool ReadAt(int fd, void* buf, std::size_t n, qint64 offset) {
  auto* p = static_cast<char*>(buf);
  while (n > 0) {
    const ssize_t got = ::pread(fd, p, n, static_cast<off_t>(offset));
    if (got <= 0) return false;
    p += got;
    n -= static_cast<std::size_t>(got);
    offset += got;
  }
  return true;
}

quint32 Le32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<quint32>(p[3]) << 24);
}
quint16 Le16(const unsigned char* p) { return static_cast<quint16>(p[0] | (p[1] << 8)); }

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

// A wave file's samples, read a block at a time from the file (or from a
// decoded copy in memory for compressed formats) and converted to the
// device's rate and layout.
class WaveTrack : public Track {
 public:
  enum class Kind { Native, Pcm24, Float64, MuLaw, ALaw };

  ~WaveTrack() override {
    if (conv_) SDL_FreeAudioStream(conv_);
    if (fd_ >= 0) ::close(fd_);
    if (memory_) SDL_FreeWAV(memory_);
  }

  // Streams from fd: `size` bytes of `kind` samples at `offset`.
  void SetFileSource(int fd, qint64 offset, qint64 size, Kind kind, SDL_AudioFormat fmt,
                     int channels, int rate, int frame_bytes) {
    fd_ = fd;
    offset_ = offset;
    size_ = size;
    kind_ = kind;
    frame_bytes_ = frame_bytes;
    MakeConverter(fmt, channels, rate);
  }

  // Plays from memory decoded by SDL (the worker thread).
  void SetMemorySource(Uint8* data, Uint32 len, const SDL_AudioSpec& spec) {
    memory_ = data;
    size_ = len;
    kind_ = Kind::Native;
    frame_bytes_ = (SDL_AUDIO_BITSIZE(spec.format) / 8) * spec.channels;
    MakeConverter(spec.format, spec.channels, spec.freq);
  }

  bool Render(float* out, int frames) override {
    if (failed) return true;
    if (!ready) return false;
    if (!conv_) return true;
    const int want = frames * 2 * static_cast<int>(sizeof(float));
    while (SDL_AudioStreamAvailable(conv_) < want && !flushed_) Feed();
    const int got = SDL_AudioStreamGet(conv_, scratch_.data(), want);
    for (int i = 0; i < std::max(got, 0) / static_cast<int>(sizeof(float)); ++i)
      out[i] += scratch_[static_cast<std::size_t>(i)];
    NoteSound(scratch_.data(), std::max(got, 0) / static_cast<int>(sizeof(float)));
    return flushed_ && SDL_AudioStreamAvailable(conv_) == 0 && got < want;
  }

  void Rewind() override {
    pos_ = 0;
    flushed_ = false;
    if (conv_) SDL_AudioStreamClear(conv_);
  }

 private:
  void MakeConverter(SDL_AudioFormat fmt, int channels, int rate) {
    conv_ = SDL_NewAudioStream(fmt, static_cast<Uint8>(channels), rate, AUDIO_F32SYS, 2, kRate);
    if (!conv_) throw MediaError(std::string("cannot convert this wave: ") + SDL_GetError());
    scratch_.resize(kDeviceFrames * 2 * 8);
  }

  // One block of the source into the converter; flushes it at the end.
  void Feed() {
    const qint64 left = size_ - pos_;
    std::size_t n = static_cast<std::size_t>(std::min<qint64>(left, kWaveReadBytes));
    n -= n % static_cast<std::size_t>(frame_bytes_);
    if (n == 0) {
      SDL_AudioStreamFlush(conv_);
      flushed_ = true;
      return;
    }
    const unsigned char* src = nullptr;
    if (memory_) {
      src = memory_ + pos_;
    } else {
      raw_.resize(n);
      if (!ReadAt(fd_, raw_.data(), n, offset_ + pos_)) {
        // The file shrank or cannot be read any more: the play ends here.
        SDL_AudioStreamFlush(conv_);
        flushed_ = true;
        return;
      }
      src = raw_.data();
    }
    pos_ += static_cast<qint64>(n);
    switch (kind_) {
      case Kind::Native:
        SDL_AudioStreamPut(conv_, src, static_cast<int>(n));
        break;
      case Kind::Pcm24: {
        cooked_.resize(n / 3 * 4);
        auto* dst = reinterpret_cast<std::int32_t*>(cooked_.data());
        for (std::size_t i = 0; i < n / 3; ++i)
          dst[i] = static_cast<std::int32_t>(static_cast<quint32>(src[3 * i]) << 8 |
                                             static_cast<quint32>(src[3 * i + 1]) << 16 |
                                             static_cast<quint32>(src[3 * i + 2]) << 24);
        SDL_AudioStreamPut(conv_, cooked_.data(), static_cast<int>(cooked_.size()));
        break;
      }
      case Kind::Float64: {
        cooked_.resize(n / 2);
        auto* dst = reinterpret_cast<float*>(cooked_.data());
        for (std::size_t i = 0; i < n / 8; ++i) {
          double v;
          std::memcpy(&v, src + 8 * i, 8);
          dst[i] = std::isfinite(v) ? static_cast<float>(v) : 0.0f;
        }
        SDL_AudioStreamPut(conv_, cooked_.data(), static_cast<int>(cooked_.size()));
        break;
      }
      case Kind::MuLaw:
      case Kind::ALaw: {
        cooked_.resize(n * 2);
        auto* dst = reinterpret_cast<std::int16_t*>(cooked_.data());
        for (std::size_t i = 0; i < n; ++i)
          dst[i] = kind_ == Kind::MuLaw ? MuLaw(src[i]) : ALaw(src[i]);
        SDL_AudioStreamPut(conv_, cooked_.data(), static_cast<int>(cooked_.size()));
        break;
      }
    }
  }

  int fd_ = -1;
  Uint8* memory_ = nullptr;
  qint64 offset_ = 0, size_ = 0, pos_ = 0;
  Kind kind_ = Kind::Native;
  int frame_bytes_ = 1;
  bool flushed_ = false;
  SDL_AudioStream* conv_ = nullptr;
  std::vector<unsigned char> raw_, cooked_;
  std::vector<float> scratch_;
};

// ---------------------------------------------------------------------------
// MIDI

struct MidiEvent {
  std::int64_t frame;  // output frame at which it sounds
  std::uint8_t status, d1, d2;
  std::uint32_t sysex_at = 0, sysex_len = 0;  // into the track's sysex bytes
};

struct ParsedMidi {
  std::vector<MidiEvent> events;
  std::vector<char> sysex;
  std::int64_t end_frame = 0;
};

std::uint32_t ReadVlq(const unsigned char*& p, const unsigned char* end) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    if (p >= end) throw MediaError("MIDI data cut short");
    const unsigned char b = *p++;
    v = (v << 7) | (b & 0x7F);
    if (!(b & 0x80)) return v;
  }
  throw MediaError("bad MIDI length");
}

// Parses a Standard MIDI File into events timed in output frames. Throws
// MediaError for what is no MIDI file or holds no note.
ParsedMidi ParseMidi(const QByteArray& bytes) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
  const auto* end = data + bytes.size();
  if (bytes.size() < 14 || std::memcmp(data, "MThd", 4) != 0) throw MediaError("no MIDI header");
  const quint32 header_len = (data[4] << 24) | (data[5] << 16) | (data[6] << 8) | data[7];
  if (header_len < 6 || header_len > static_cast<quint32>(bytes.size() - 8))
    throw MediaError("bad MIDI header");
  const int tracks = (data[10] << 8) | data[11];
  const int division = (data[12] << 8) | data[13];
  double seconds_per_tick_base = 0;  // with SMPTE timing, fixed
  int ticks_per_quarter = 0;
  if (division & 0x8000) {
    const int fps = -static_cast<signed char>(division >> 8);
    const int sub = division & 0xFF;
    if (fps <= 0 || sub <= 0) throw MediaError("bad MIDI timing");
    seconds_per_tick_base = 1.0 / (fps * sub);
  } else {
    ticks_per_quarter = division;
    if (ticks_per_quarter == 0) throw MediaError("bad MIDI timing");
  }

  struct Raw {
    std::uint64_t tick;
    std::uint32_t order;
    std::uint8_t status, d1, d2;
    std::uint32_t tempo;  // for tempo events
    std::uint32_t sysex_at, sysex_len;
  };
  std::vector<Raw> raw;
  raw.reserve(static_cast<std::size_t>(bytes.size()) / 3);  // an event takes 3 bytes or more
  ParsedMidi out;
  std::uint64_t last_tick = 0;
  const unsigned char* p = data + 8 + header_len;
  int found = 0;
  std::uint32_t order = 0;
  constexpr std::uint8_t kTempo = 0xFF;  // marks a tempo change in `raw`
  while (found < tracks && end - p >= 8) {
    const quint32 len = (p[4] << 24) | (p[5] << 16) | (p[6] << 8) | p[7];
    const bool is_track = std::memcmp(p, "MTrk", 4) == 0;
    p += 8;
    if (len > static_cast<quint32>(end - p)) {
      if (!is_track) break;
    }
    const unsigned char* q = p;
    const unsigned char* track_end = p + std::min<qint64>(len, end - p);
    p = track_end;
    if (!is_track) continue;
    ++found;
    std::uint64_t tick = 0;
    std::uint8_t running = 0;
    while (q < track_end) {
      tick += ReadVlq(q, track_end);
      if (q >= track_end) break;
      std::uint8_t status = *q;
      if (status & 0x80) {
        ++q;
      } else {
        if (!running) throw MediaError("MIDI data without status");
        status = running;
      }
      if (status == 0xFF) {
        if (q >= track_end) break;
        const std::uint8_t type = *q++;
        const std::uint32_t n = ReadVlq(q, track_end);
        if (n > static_cast<std::uint32_t>(track_end - q)) break;
        if (type == 0x51 && n == 3 && ticks_per_quarter) {
          raw.push_back({tick, order++, kTempo, 0, 0,
                         static_cast<std::uint32_t>((q[0] << 16) | (q[1] << 8) | q[2]), 0, 0});
        }
        q += n;
        if (type == 0x2F) break;
        continue;
      }
      if (status == 0xF0 || status == 0xF7) {
        const std::uint32_t n = ReadVlq(q, track_end);
        if (n > static_cast<std::uint32_t>(track_end - q)) break;
        if (status == 0xF0 && n > 0) {
          // fluidsynth takes the message without its F0 and F7.
          const std::uint32_t body = q[n - 1] == 0xF7 ? n - 1 : n;
          raw.push_back(
              {tick, order++, 0xF0, 0, 0, 0, static_cast<std::uint32_t>(out.sysex.size()), body});
          out.sysex.insert(out.sysex.end(), q, q + body);
        }
        q += n;
        continue;
      }
      if (status >= 0xF0) throw MediaError("bad MIDI event");
      running = status;
      const int kind = status & 0xF0;
      const int needs = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
      if (track_end - q < needs) break;
      const std::uint8_t d1 = q[0] & 0x7F;
      const std::uint8_t d2 = needs == 2 ? (q[1] & 0x7F) : 0;
      q += needs;
      raw.push_back({tick, order++, status, d1, d2, 0, 0, 0});
    }
    last_tick = std::max(last_tick, tick);
  }
  if (found == 0) throw MediaError("no MIDI track");

  const auto by_tick = [](const Raw& a, const Raw& b) { return a.tick < b.tick; };
  // One track is in order already; several are merged.
  if (!std::is_sorted(raw.begin(), raw.end(), by_tick))
    std::stable_sort(raw.begin(), raw.end(), by_tick);
  out.events.reserve(raw.size());
  // Times are summed in seconds; a delta of any size only makes a large
  // number, kept below what a frame counter can hold.
  constexpr double kMaxSeconds = 1e12;
  double seconds = 0;
  std::uint64_t at_tick = 0;
  double seconds_per_tick =
      ticks_per_quarter ? 0.5 / ticks_per_quarter : seconds_per_tick_base;  // 120 bpm
  const auto frame_at = [&](std::uint64_t tick) {
    const double s = std::min(kMaxSeconds, seconds + (tick - at_tick) * seconds_per_tick);
    return static_cast<std::int64_t>(s * kRate);
  };
  bool any_note = false;
  for (const Raw& r : raw) {
    const std::int64_t frame = frame_at(r.tick);
    if (r.status == kTempo) {
      seconds = std::min(kMaxSeconds, seconds + (r.tick - at_tick) * seconds_per_tick);
      at_tick = r.tick;
      seconds_per_tick = r.tempo / 1e6 / ticks_per_quarter;
      continue;
    }
    if ((r.status & 0xF0) == 0x90 && r.d2 > 0) any_note = true;
    out.events.push_back({frame, r.status, r.d1, r.d2, r.sysex_at, r.sysex_len});
  }
  if (!any_note) throw MediaError("no note in the MIDI file");
  out.end_frame = frame_at(last_tick);
  return out;
}

// The sound font, loaded once and shared by every synthesiser. A holder
// synthesiser owns it and is never deleted; the players' synthesisers borrow
// it and give it back before they go.
class SharedFont {
 public:
  static fluid_sfont_t* Get() {
    static std::mutex mutex;
    static fluid_sfont_t* font = nullptr;
    static bool tried = false;
    std::lock_guard<std::mutex> lock(mutex);
    if (tried) return font;
    tried = true;
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
    fluid_settings_t* settings = new_fluid_settings();
    fluid_synth_t* holder = new_fluid_synth(settings);
    QByteArray chosen = qgetenv("SDL_SOUNDFONTS").split(':').value(0);
    if (chosen.isEmpty() || !QFileInfo::exists(QString::fromLocal8Bit(chosen))) {
      chosen.clear();
      for (const char* f : kSoundFonts) {
        if (QFileInfo::exists(QString::fromUtf8(f))) {
          chosen = f;
          break;
        }
      }
    }
    if (holder && !chosen.isEmpty()) {
      const int id = fluid_synth_sfload(holder, chosen.constData(), 0);
      if (id != FLUID_FAILED) font = fluid_synth_get_sfont_by_id(holder, id);
    }
    return font;
  }
};

std::mutex& EngineMutex();

class MidiTrack : public Track {
 public:
  explicit MidiTrack(ParsedMidi midi) : midi_(std::move(midi)) {
    ready = false;
    buffer_.resize(kDeviceFrames * 2);
  }

  ~MidiTrack() override {
    std::lock_guard<std::mutex> lock(EngineMutex());
    if (synth_) {
      if (font_) fluid_synth_remove_sfont(synth_, font_);
      delete_fluid_synth(synth_);
      delete_fluid_settings(settings_);
    }
  }

  // Worker thread: the synthesiser and the shared font.
  void Prepare() {
    fluid_sfont_t* font = SharedFont::Get();
    if (!font) {
      failed = true;
      return;
    }
    fluid_settings_t* settings = new_fluid_settings();
    fluid_settings_setnum(settings, "synth.sample-rate", kRate);
    fluid_settings_setint(settings, "synth.threadsafe-api", 0);
    fluid_synth_t* synth = new_fluid_synth(settings);
    if (!synth) {
      delete_fluid_settings(settings);
      failed = true;
      return;
    }
    std::lock_guard<std::mutex> lock(EngineMutex());
    fluid_synth_add_sfont(synth, font);
    settings_ = settings;
    synth_ = synth;
    font_ = font;
    ready = true;
  }

  bool Render(float* out, int frames) override {
    if (failed) return true;
    if (!ready) return false;
    int done = 0;
    const auto& events = midi_.events;
    while (done < frames) {
      while (next_ < events.size() && events[next_].frame <= pos_) Send(events[next_++]);
      const std::int64_t until = next_ < events.size() ? events[next_].frame : midi_.end_frame;
      int n = frames - done;
      if (until > pos_) n = static_cast<int>(std::min<std::int64_t>(n, until - pos_));
      const int voices = fluid_synth_get_active_voice_count(synth_);
      quiet_ = voices > 0 ? 0 : quiet_ + n;
      if (next_ >= events.size() && pos_ >= midi_.end_frame && voices == 0) return true;
      // After the last voice and its reverb, silence costs nothing.
      if (quiet_ < kSynthTailFrames) {
        fluid_synth_write_float(synth_, n, buffer_.data(), 0, 2, buffer_.data(), 1, 2);
        for (int i = 0; i < 2 * n; ++i) out[2 * done + i] += buffer_[static_cast<std::size_t>(i)];
        NoteSound(buffer_.data(), 2 * n);
      }
      pos_ += n;
      done += n;
    }
    return false;
  }

  void Rewind() override {
    pos_ = 0;
    next_ = 0;
    quiet_ = 0;
    if (synth_) fluid_synth_system_reset(synth_);
  }

 private:
  void Send(const MidiEvent& e) {
    const int chan = e.status & 0x0F;
    quiet_ = 0;
    switch (e.status & 0xF0) {
      case 0x80:
        fluid_synth_noteoff(synth_, chan, e.d1);
        break;
      case 0x90:
        if (e.d2)
          fluid_synth_noteon(synth_, chan, e.d1, e.d2);
        else
          fluid_synth_noteoff(synth_, chan, e.d1);
        break;
      case 0xA0:
        fluid_synth_key_pressure(synth_, chan, e.d1, e.d2);
        break;
      case 0xB0:
        fluid_synth_cc(synth_, chan, e.d1, e.d2);
        break;
      case 0xC0:
        fluid_synth_program_change(synth_, chan, e.d1);
        break;
      case 0xD0:
        fluid_synth_channel_pressure(synth_, chan, e.d1);
        break;
      case 0xE0:
        fluid_synth_pitch_bend(synth_, chan, e.d1 | (e.d2 << 7));
        break;
      case 0xF0:
        fluid_synth_sysex(synth_, midi_.sysex.data() + e.sysex_at, static_cast<int>(e.sysex_len),
                          nullptr, nullptr, nullptr, 0);
        break;
      default:
        break;
    }
  }

  ParsedMidi midi_;
  fluid_settings_t* settings_ = nullptr;
  fluid_synth_t* synth_ = nullptr;
  fluid_sfont_t* font_ = nullptr;
  std::vector<float> buffer_;
  std::int64_t pos_ = 0;
  std::size_t next_ = 0;
  std::int64_t quiet_ = 0;
};

// ---------------------------------------------------------------------------
// The engine: the device and the playing tracks.

class SdlMediaPlayer;

class Engine {
 public:
  static Engine& Instance() {
    // Never destroyed: the audio thread and workers may outlive main().
    static Engine* engine = new Engine;
    return *engine;
  }

  std::mutex mutex;

  // UI thread. Throws MediaError when not even the silent dummy device opens.
  void EnsureDevice() {
    if (device_) return;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (!OpenDevice()) {
      // No sound card or sound server: play in silence, in real time, so
      // that ends and notifications still come when they should.
      SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
      if (!OpenDevice())
        throw MediaError(std::string("cannot open an audio device: ") + SDL_GetError());
    }
    ++opens_;
  }

  bool DeviceOpen() const { return device_ != 0; }
  int DeviceOpens() const { return opens_; }

  // Engine lock held.
  void Start(const std::shared_ptr<Track>& track) {
    if (std::find(active_.begin(), active_.end(), track) == active_.end()) active_.push_back(track);
  }
  void Remove(const std::shared_ptr<Track>& track) {
    active_.erase(std::remove(active_.begin(), active_.end(), track), active_.end());
  }

  // UI thread: closes the device a while after the last play has ended.
  void ScheduleIdleClose() {
    const std::uint64_t generation = ++close_generation_;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    QTimer::singleShot(device_idle_close_ms, app, [this, generation] {
      if (generation == close_generation_) CloseIfIdle();
    });
  }

  void CloseIfIdle() {
    if (!device_) return;
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (!active_.empty()) return;
    }
    const SDL_AudioDeviceID device = device_;
    device_ = 0;
    SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  void Deliver(std::uint64_t player);
  std::uint64_t Register(SdlMediaPlayer* player) {
    const std::uint64_t id = ++last_id_;
    players_[id] = player;
    return id;
  }
  void Unregister(std::uint64_t id) { players_.erase(id); }

  static void PostNotification(std::uint64_t player) {
    PostToUi([player] { Instance().Deliver(player); });
  }

 private:
  Engine() = default;

  bool OpenDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) return false;
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = kDeviceFrames;
    want.callback = &Engine::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device_) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }

  static void Callback(void* userdata, Uint8* stream, int len) {
    auto* engine = static_cast<Engine*>(userdata);
    std::memset(stream, 0, static_cast<std::size_t>(len));
    auto* out = reinterpret_cast<float*>(stream);
    const int frames = len / static_cast<int>(2 * sizeof(float));
    bool ended = false;
    {
      std::lock_guard<std::mutex> lock(engine->mutex);
      auto& active = engine->active_;
      for (std::size_t i = 0; i < active.size();) {
        Track& track = *active[i];
        if (!track.Render(out, frames)) {
          ++i;
          continue;
        }
        track.playing = false;
        if (track.report_end && track.owner) PostNotification(track.owner);
        track.report_end = false;
        active.erase(active.begin() + static_cast<std::ptrdiff_t>(i));
        ended = true;
      }
      if (ended && active.empty()) PostToUi([engine] { engine->ScheduleIdleClose(); });
    }
    for (int i = 0; i < 2 * frames; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
  }

  SDL_AudioDeviceID device_ = 0;
  int opens_ = 0;
  std::uint64_t close_generation_ = 0;
  std::vector<std::shared_ptr<Track>> active_;
  std::uint64_t last_id_ = 0;
  std::unordered_map<std::uint64_t, SdlMediaPlayer*> players_;  // UI thread only
};

std::mutex& EngineMutex() { return Engine::Instance().mutex; }

bool IsRiffWave(const unsigned char* h, qint64 size) {
  return size >= 12 && std::memcmp(h, "RIFF", 4) == 0 && std::memcmp(h + 8, "WAVE", 4) == 0;
}

// Reads a wave file's header and makes its track; the samples stay in the
// file. Takes ownership of fd.
std::shared_ptr<Track> OpenWave(int fd, qint64 file_size, const QString& path) {
  auto track = std::make_shared<WaveTrack>();
  qint64 at = 12;
  unsigned char fmt[40] = {};
  quint32 fmt_len = 0;
  qint64 data_at = -1, data_len = 0;
  for (int chunks = 0; chunks < 1000 && at + 8 <= file_size; ++chunks) {
    unsigned char head[8];
    if (!ReadAt(fd, head, 8, at)) break;
    const quint32 len = Le32(head + 4);
    if (std::memcmp(head, "fmt ", 4) == 0) {
      fmt_len = std::min<quint32>(len, sizeof fmt);
      if (!ReadAt(fd, fmt, fmt_len, at + 8)) fmt_len = 0;
    } else if (std::memcmp(head, "data", 4) == 0) {
      data_at = at + 8;
      // A header may claim more than the file holds.
      data_len = std::min<qint64>(len, file_size - data_at);
      break;
    }
    at += 8 + static_cast<qint64>(len) + (len & 1);
  }
  if (fmt_len < 16 || data_at < 0) {
    ::close(fd);
    throw MediaError("not a wave file: " + path.toStdString());
  }
  int tag = Le16(fmt);
  const int channels = Le16(fmt + 2);
  const int rate = static_cast<int>(Le32(fmt + 4));
  const int block = Le16(fmt + 12);
  const int bits = Le16(fmt + 14);
  if (tag == 0xFFFE && fmt_len >= 26) tag = Le16(fmt + 24);  // the extensible form's sub-format
  using Kind = WaveTrack::Kind;
  Kind kind = Kind::Native;
  SDL_AudioFormat format = 0;
  if (tag == 1 && bits == 8)
    format = AUDIO_U8;
  else if (tag == 1 && bits == 16)
    format = AUDIO_S16LSB;
  else if (tag == 1 && bits == 24)
    format = AUDIO_S32SYS, kind = Kind::Pcm24;
  else if (tag == 1 && bits == 32)
    format = AUDIO_S32LSB;
  else if (tag == 3 && bits == 32)
    format = AUDIO_F32LSB;
  else if (tag == 3 && bits == 64)
    format = AUDIO_F32SYS, kind = Kind::Float64;
  else if (tag == 7 && bits == 8)
    format = AUDIO_S16SYS, kind = Kind::MuLaw;
  else if (tag == 6 && bits == 8)
    format = AUDIO_S16SYS, kind = Kind::ALaw;
  const bool sane = channels >= 1 && channels <= 8 && rate >= 1000 && rate <= 384000;
  if (format != 0) {
    const int frame_bytes = channels * bits / 8;
    if (!sane || frame_bytes <= 0) {
      ::close(fd);
      throw MediaError("unsupported wave format: " + path.toStdString());
    }
    if (data_len < frame_bytes) {
      ::close(fd);
      throw MediaError("no sound in " + path.toStdString());
    }
    try {
      track->SetFileSource(fd, data_at, data_len, kind, format, channels, rate, frame_bytes);
    } catch (...) {
      ::close(fd);
      throw;
    }
    return track;
  }
  // Compressed forms (ADPCM and the like): SDL decodes the whole file, on a
  // worker thread, for files up to a stated size.
  if (!sane || block <= 0 || data_len <= 0) {
    ::close(fd);
    throw MediaError("unsupported wave format: " + path.toStdString());
  }
  if (file_size > kMaxCompressedWaveBytes) {
    ::close(fd);
    throw MediaError("compressed wave too large: " + path.toStdString());
  }
  track->ready = false;
  std::thread([track, fd, file_size] {
    std::vector<unsigned char> bytes(static_cast<std::size_t>(file_size));
    const bool read = ReadAt(fd, bytes.data(), bytes.size(), 0);
    ::close(fd);
    SDL_AudioSpec spec{};
    Uint8* buf = nullptr;
    Uint32 len = 0;
    SDL_RWops* rw =
        read ? SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())) : nullptr;
    if (!rw || !SDL_LoadWAV_RW(rw, 1, &spec, &buf, &len) || len == 0) {
      if (buf) SDL_FreeWAV(buf);
      track->failed = true;
      return;
    }
    std::lock_guard<std::mutex> lock(EngineMutex());
    try {
      track->SetMemorySource(buf, len, spec);
      track->ready = true;
    } catch (...) {
      SDL_FreeWAV(buf);
      track->failed = true;
    }
  }).detach();
  return track;
}

std::shared_ptr<Track> OpenMidi(int fd, qint64 size, const QString& path) {
  if (size > kMaxMidiBytes) {
    ::close(fd);
    throw MediaError("MIDI file too large: " + path.toStdString());
  }
  QByteArray bytes(static_cast<int>(size), Qt::Uninitialized);
  const bool read = ReadAt(fd, bytes.data(), static_cast<std::size_t>(size), 0);
  ::close(fd);
  if (!read) throw MediaError("cannot read " + path.toStdString());
  auto track = std::make_shared<MidiTrack>(ParseMidi(bytes));
  std::thread([track] { track->Prepare(); }).detach();
  return track;
}

class SdlMediaPlayer : public MediaPlayer {
 public:
  SdlMediaPlayer() : engine_(Engine::Instance()), id_(engine_.Register(this)) {}

  ~SdlMediaPlayer() override {
    Halt();
    engine_.Unregister(id_);
    track_.reset();
  }

  void SetFileName(const QString& path) override { file_ = path; }
  QString FileName() const override { return file_; }

  // Loads the sound font ahead of the first MIDI alarm, once.
  void PrepareFor(const QString& path) override {
    static std::atomic<bool> started{false};
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("mid") && suffix != QLatin1String("midi")) return;
    if (started.exchange(true)) return;
    std::thread([] { SharedFont::Get(); }).detach();
  }

  void Open() override {
    Halt();
    track_.reset();
    qint64 size = 0;
    const int fd = OpenRegularFile(file_, &size);
    unsigned char head[12] = {};
    if (size < 12 || !ReadAt(fd, head, sizeof head, 0)) {
      ::close(fd);
      throw MediaError("no sound in " + file_.toStdString());
    }
    std::shared_ptr<Track> track;
    if (std::memcmp(head, "MThd", 4) == 0) {
      track = OpenMidi(fd, size, file_);
    } else if (IsRiffWave(head, size)) {
      track = OpenWave(fd, size, file_);
    } else {
      ::close(fd);
      throw MediaError("not a wave or MIDI file: " + file_.toStdString());
    }
    engine_.EnsureDevice();
    engine_.ScheduleIdleClose();
    track_ = std::move(track);
  }

  void Play() override {
    if (!track_ || track_->failed) throw MediaError("no file is open");
    engine_.EnsureDevice();
    // A play asked for during a play starts over; the replaced play does not
    // report, or a handler that plays again on every notification would
    // restart the sound for ever.
    std::lock_guard<std::mutex> lock(engine_.mutex);
    track_->Rewind();
    track_->heard = false;
    track_->owner = id_;
    track_->report_end = true;
    track_->playing = true;
    engine_.Start(track_);
  }

  bool IsPlaying() const override {
    if (!track_) return false;
    std::lock_guard<std::mutex> lock(engine_.mutex);
    return track_->playing;
  }

  void Stop() override {
    Halt();
    Engine::PostNotification(id_);
  }

  void Close() override {
    Halt();
    track_.reset();
    Engine::PostNotification(id_);
  }

 private:
  // Ends the running play without the end-of-play notification.
  void Halt() {
    if (!track_) return;
    bool was_playing = false;
    {
      std::lock_guard<std::mutex> lock(engine_.mutex);
      was_playing = track_->playing;
      track_->report_end = false;
      track_->playing = false;
      engine_.Remove(track_);
    }
    if (was_playing) engine_.ScheduleIdleClose();
  }

  Engine& engine_;
  const std::uint64_t id_;
  QString file_;
  std::shared_ptr<Track> track_;
};

void Engine::Deliver(std::uint64_t player) {
  auto it = players_.find(player);
  if (it == players_.end()) return;
  // The handler may destroy the player, and with it on_notify.
  const std::function<void()> notify = it->second->on_notify;
  if (notify) notify();
}

}  // namespace

std::unique_ptr<MediaPlayer> CreateSdlMediaPlayer() { return std::make_unique<SdlMediaPlayer>(); }

bool AudioDeviceIsOpen() { return Engine::Instance().DeviceOpen(); }
int AudioDeviceOpenCount() { return Engine::Instance().DeviceOpens(); }
void SetAudioDeviceIdleCloseMs(int ms) { device_idle_close_ms = ms; }
std::int64_t LastFirstSoundNs() { return last_first_sound_ns.load(); }

void FakeMediaPlayer::Open() {
  ++opens;
  playing = false;
  open = false;
  if (fail_open) throw MediaError("cannot play " + file.toStdString());
  open = true;
}

void FakeMediaPlayer::Play() {
  ++plays;
  if (!open) throw MediaError("no file is open");
  playing = true;
}

void FakeMediaPlayer::Stop() {
  ++stops;
  playing = false;
  ++pending;
}

void FakeMediaPlayer::Close() {
  ++closes;
  playing = false;
  open = false;
  ++pending;
}

void FakeMediaPlayer::FinishPlay() {
  if (!playing) return;
  playing = false;
  ++pending;
}

int FakeMediaPlayer::DeliverNotifications() {
  int delivered = 0;
  while (pending > 0 && delivered < kMaxDeliveries) {
    --pending;
    ++delivered;
    if (on_notify) on_notify();
  }
  return delivered;
}
