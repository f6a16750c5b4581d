#include "platform/MediaPlayer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Application.h"

namespace {

// The mixer always runs in one fixed format, so decoded chunks can be
// inspected sample by sample: signed 16-bit, stereo.
constexpr int kRate = 44100;
constexpr int kOutputChannels = 2;
constexpr int kBufferFrames = 1024;
constexpr int kFrameBytes = 2 * kOutputChannels;
// A synthesised MIDI play ends with seconds of dither around zero after the
// last note has died away; samples this small are inaudible (about -78 dB).
constexpr int kSilenceLevel = 4;

// General MIDI sound fonts, most preferred first, for MIDI files when the
// user has not named one through SDL_SOUNDFONTS.
const char* const kSoundFonts[] = {
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
    "/usr/share/sounds/sf3/default-GM.sf3",
};

class SdlMediaPlayer;

// What the audio thread may read about one mixer channel.
struct ChannelState {
  std::uint64_t player = 0;  // id of the player owning the channel, 0: free
  bool report_end = false;   // the running play notifies when it ends by itself
  bool playing = false;
};

// The process's one audio device and mixer, opened at the first Open() of any
// player and closed at exit. The audio thread reaches the players only
// through `channels` (under `mutex`) and by posting to the UI thread; the
// players themselves are touched on the UI thread alone.
//
// Lock order: SDL's audio lock, then `mutex`. The channel-finished callback
// runs with the audio lock held (on the audio thread, or on the UI thread
// inside Mix_HaltChannel), so no Mix_ call is ever made while `mutex` is held.
class Mixer {
 public:
  static Mixer& Instance() {
    static Mixer mixer;
    return mixer;
  }

  ~Mixer() {
    if (!open_) return;
    Mix_ChannelFinished(nullptr);
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    SDL_Quit();
  }

  // Throws MediaError when not even the silent dummy device opens.
  void EnsureOpen() {
    if (open_) return;
    // Signals belong to the program, not to SDL's event queue that nobody reads.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (!OpenDevice()) {
      // No sound card or sound server: play in silence, in real time, so
      // that ends and notifications still come when they should.
      SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
      if (!OpenDevice()) {
        throw MediaError(std::string("cannot open an audio device: ") + Mix_GetError());
      }
    }
    open_ = true;
    if (!qEnvironmentVariableIsSet("SDL_SOUNDFONTS")) {
      for (const char* font : kSoundFonts) {
        if (QFileInfo::exists(QString::fromUtf8(font))) {
          Mix_SetSoundFonts(font);
          break;
        }
      }
    }
    const int count = Mix_AllocateChannels(-1);
    {
      std::lock_guard<std::mutex> lock(mutex);
      channels.resize(static_cast<std::size_t>(count));
    }
    Mix_ChannelFinished(&Mixer::OnChannelFinished);
  }

  // UI thread. Needs an open mixer.
  int AcquireChannel(std::uint64_t player) {
    std::size_t free = 0;
    while (free < channels.size() && channels[free].player != 0) ++free;
    if (free == channels.size()) Mix_AllocateChannels(static_cast<int>(free) + 1);
    std::lock_guard<std::mutex> lock(mutex);
    if (free == channels.size()) channels.resize(free + 1);
    channels[free] = ChannelState{player, false, false};
    return static_cast<int>(free);
  }

  void ReleaseChannel(int channel) {
    std::lock_guard<std::mutex> lock(mutex);
    channels[static_cast<std::size_t>(channel)] = ChannelState{};
  }

  // Queues a notification for the player; delivered by the UI thread's event
  // loop, and dropped if the player is gone by then.
  static void PostNotification(std::uint64_t player) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(
        app, [player] { Instance().Deliver(player); }, Qt::QueuedConnection);
  }

  void Deliver(std::uint64_t player);

  std::uint64_t Register(SdlMediaPlayer* player) {
    const std::uint64_t id = ++last_id_;
    players_[id] = player;
    return id;
  }
  void Unregister(std::uint64_t id) { players_.erase(id); }

  std::mutex mutex;
  std::vector<ChannelState> channels;  // index: mixer channel

 private:
  Mixer() = default;

  static bool OpenDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) return false;
    if (Mix_OpenAudioDevice(kRate, AUDIO_S16SYS, kOutputChannels, kBufferFrames, nullptr, 0) < 0) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
    return true;
  }

  static void OnChannelFinished(int channel) {
    Mixer& mixer = Instance();
    std::uint64_t player = 0;
    {
      std::lock_guard<std::mutex> lock(mixer.mutex);
      if (channel < 0 || static_cast<std::size_t>(channel) >= mixer.channels.size()) return;
      ChannelState& state = mixer.channels[static_cast<std::size_t>(channel)];
      state.playing = false;
      if (!state.report_end || state.player == 0) return;
      state.report_end = false;
      player = state.player;
    }
    PostNotification(player);
  }

  bool open_ = false;
  std::uint64_t last_id_ = 0;
  std::unordered_map<std::uint64_t, SdlMediaPlayer*> players_;  // UI thread only
};

bool IsMidi(const QByteArray& bytes) { return bytes.startsWith("MThd"); }

// Drops the inaudible tail that the synthesiser leaves after the last note.
void TrimTrailingSilence(Mix_Chunk* chunk) {
  const auto* samples = reinterpret_cast<const Sint16*>(chunk->abuf);
  std::size_t frames = chunk->alen / kFrameBytes;
  while (frames > 0) {
    const Sint16* frame = samples + (frames - 1) * kOutputChannels;
    bool silent = true;
    for (int c = 0; c < kOutputChannels; ++c) {
      if (std::abs(frame[c]) > kSilenceLevel) silent = false;
    }
    if (!silent) break;
    --frames;
  }
  chunk->alen = static_cast<Uint32>(frames * kFrameBytes);
}

class SdlMediaPlayer : public MediaPlayer {
 public:
  SdlMediaPlayer() : mixer_(Mixer::Instance()), id_(mixer_.Register(this)) {}

  ~SdlMediaPlayer() override {
    Halt();
    FreeChunk();
    if (channel_ >= 0) mixer_.ReleaseChannel(channel_);
    mixer_.Unregister(id_);
  }

  void SetFileName(const QString& path) override { file_ = path; }
  QString FileName() const override { return file_; }

  void Open() override {
    Halt();
    FreeChunk();
    QFile file(file_);
    if (!file.open(QIODevice::ReadOnly)) {
      throw MediaError("cannot read " + file_.toStdString());
    }
    const QByteArray bytes = file.readAll();
    file.close();
    mixer_.EnsureOpen();
    if (channel_ < 0) channel_ = mixer_.AcquireChannel(id_);

    SDL_RWops* source = SDL_RWFromConstMem(bytes.constData(), static_cast<int>(bytes.size()));
    // The mixer does not free the source on every failure, so it stays ours.
    Mix_Chunk* chunk = source ? Mix_LoadWAV_RW(source, 0) : nullptr;
    if (source) SDL_RWclose(source);
    if (!chunk) {
      throw MediaError("cannot play " + file_.toStdString() + ": " + Mix_GetError());
    }
    // Without its silent tail a MIDI play ends with its last note, and a
    // broken MIDI file, which the synthesiser renders as silence instead of
    // failing, is left with nothing to play.
    if (IsMidi(bytes)) TrimTrailingSilence(chunk);
    // Nothing to hear would make a looping alarm restart without pause.
    if (chunk->alen < static_cast<Uint32>(kFrameBytes)) {
      Mix_FreeChunk(chunk);
      throw MediaError("no sound in " + file_.toStdString());
    }
    chunk_ = chunk;
  }

  void Play() override {
    if (!chunk_) throw MediaError("no file is open");
    // A play asked for during a play starts over; the replaced play does not
    // report, or a handler that plays again on every notification would
    // restart the sound for ever.
    Halt();
    {
      std::lock_guard<std::mutex> lock(mixer_.mutex);
      ChannelState& state = State();
      state.report_end = true;
      state.playing = true;
    }
    if (Mix_PlayChannel(channel_, chunk_, 0) < 0) {
      {
        std::lock_guard<std::mutex> lock(mixer_.mutex);
        State() = ChannelState{id_, false, false};
      }
      throw MediaError(std::string("cannot play: ") + Mix_GetError());
    }
  }

  bool IsPlaying() const override {
    if (channel_ < 0) return false;
    std::lock_guard<std::mutex> lock(mixer_.mutex);
    return mixer_.channels[static_cast<std::size_t>(channel_)].playing;
  }

  void Stop() override {
    Halt();
    Mixer::PostNotification(id_);
  }

  void Close() override {
    Halt();
    FreeChunk();
    Mixer::PostNotification(id_);
  }

 private:
  friend class Mixer;

  ChannelState& State() { return mixer_.channels[static_cast<std::size_t>(channel_)]; }

  // Ends the running play without the end-of-play notification.
  void Halt() {
    if (channel_ < 0) return;
    {
      std::lock_guard<std::mutex> lock(mixer_.mutex);
      State().report_end = false;
    }
    Mix_HaltChannel(channel_);
    std::lock_guard<std::mutex> lock(mixer_.mutex);
    State().playing = false;
  }

  void FreeChunk() {
    if (!chunk_) return;
    Mix_FreeChunk(chunk_);
    chunk_ = nullptr;
  }

  Mixer& mixer_;
  const std::uint64_t id_;
  QString file_;
  int channel_ = -1;  // mixer channel, taken at the first Open()
  Mix_Chunk* chunk_ = nullptr;
};

void Mixer::Deliver(std::uint64_t player) {
  auto it = players_.find(player);
  if (it == players_.end()) return;
  // The handler may destroy the player, and with it on_notify.
  const std::function<void()> notify = it->second->on_notify;
  if (notify) notify();
}

}  // namespace

std::unique_ptr<MediaPlayer> CreateSdlMediaPlayer() { return std::make_unique<SdlMediaPlayer>(); }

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
