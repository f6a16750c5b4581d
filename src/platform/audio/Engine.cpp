#include "platform/audio/Engine.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/audio/MidiSource.h"
#include "platform/audio/Source.h"
#include "platform/audio/Track.h"

namespace {

constexpr int kDeviceFrames = 1024;

std::int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

EngineImpl& EngineImpl::Instance() {
  // Lives as long as the process: Shutdown() ends its threads.
  static EngineImpl* engine = new EngineImpl;
  return *engine;
}

void EngineImpl::SetReadHook(audio::ReadHook hook) {
  std::lock_guard<std::mutex> lock(mutex_);
  hook_ = hook ? std::make_shared<const audio::ReadHook>(std::move(hook)) : nullptr;
}

audio::Track* EngineImpl::OpenTrack(const std::string& path, std::uint64_t owner) {
  std::shared_ptr<const audio::ReadHook> hook;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    StartControl();
    hook = hook_;
  }
  ++live_readers_;
  auto* track = new TrackImpl(*this, path, owner, std::move(hook));
  for (int i = 0; i < kSlots; ++i) {
    TrackImpl* empty = nullptr;
    if (slots_[static_cast<std::size_t>(i)].compare_exchange_strong(empty, track)) {
      track->slot = i;
      break;
    }
  }
  // With every slot taken the track is never mixed; its plays stay silent
  // and never end, which only a program with 64 sounds open at once meets.
  return track;
}

void EngineImpl::Retire(TrackImpl* track) {
  if (track->slot >= 0) slots_[static_cast<std::size_t>(track->slot)].store(nullptr);
  track->Quit();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    retired_.push_back(track);
    // Its reader may have ended already (a file it could not open).
    reader_finished_ = true;
  }
  work_cv_.notify_all();
  NoteIdle();
}

void EngineImpl::ReaderFinished() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    reader_finished_ = true;
  }
  work_cv_.notify_all();
}

void EngineImpl::NoteFirstSound() { first_sound_ns_.store(SteadyNs()); }

audio::Outcome EngineImpl::EnsureDevice(int ms, std::string* error) {
  if (device_.load() != 0 && !closing_.load()) return audio::Outcome::Ready;
  std::unique_lock<std::mutex> lock(mutex_);
  if (shut_) {
    if (error) *error = "the audio engine has ended";
    return audio::Outcome::Failed;
  }
  StartControl();
  const std::uint64_t ticket = ++device_asked_;
  work_cv_.notify_all();
  done_cv_.wait_for(lock, std::chrono::milliseconds(ms),
                    [&] { return device_answered_ >= ticket; });
  if (device_answered_ < ticket) return audio::Outcome::Pending;
  if (device_ok_) return audio::Outcome::Ready;
  if (error) *error = device_error_;
  return audio::Outcome::Failed;
}

void EngineImpl::NoteIdle() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    idle_pending_ = true;
    idle_at_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(idle_close_ms_.load());
  }
  work_cv_.notify_all();
}

void EngineImpl::PrepareMidi() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    StartControl();
    want_font_ = true;
  }
  work_cv_.notify_all();
}

void EngineImpl::Shutdown() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (shut_) return;
    shutdown_ = true;
  }
  work_cv_.notify_all();
  if (control_.joinable()) control_.join();
  // What was never handed to the control thread: tracks still open.
  for (auto& slot : slots_) {
    if (TrackImpl* track = slot.exchange(nullptr)) {
      track->Quit();
      delete track;  // joins its reader
      --live_readers_;
    }
  }
  FreeSharedSoundFont();
  if (SDL_WasInit(SDL_INIT_AUDIO)) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  SDL_Quit();
  std::lock_guard<std::mutex> lock(mutex_);
  shut_ = true;
}

void EngineImpl::StartControl() {
  if (!control_.joinable() && !shutdown_) control_ = std::thread([this] { Control(); });
}

void EngineImpl::Control() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (shutdown_) break;
    if (device_asked_ > device_answered_) {
      const std::uint64_t ticket = device_asked_;
      lock.unlock();
      std::string error;
      const bool ok = device_.load() != 0 || OpenDevice(&error);
      if (!ok) AbortPlays();
      lock.lock();
      device_answered_ = ticket;
      device_ok_ = ok;
      device_error_ = error;
      done_cv_.notify_all();
      continue;
    }
    if (want_font_) {
      want_font_ = false;
      lock.unlock();
      SharedSoundFont();
      lock.lock();
      continue;
    }
    if (reader_finished_) {
      reader_finished_ = false;
      lock.unlock();
      FreeDoneTracks(false);
      lock.lock();
      continue;
    }
    if (idle_pending_ && std::chrono::steady_clock::now() >= idle_at_) {
      idle_pending_ = false;
      lock.unlock();
      CloseIfIdle();
      lock.lock();
      continue;
    }
    if (idle_pending_)
      work_cv_.wait_until(lock, idle_at_);
    else
      work_cv_.wait(lock);
  }
  lock.unlock();
  CloseDevice();
  FreeDoneTracks(true);
  // SDL frees its per-thread error text only for threads it started itself.
  SDL_TLSCleanup();
}

// Frees released tracks whose readers have ended (with `wait`, every
// released track, waiting for readers stuck in a slow read).
void EngineImpl::FreeDoneTracks(bool wait) {
  std::vector<TrackImpl*> done;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<TrackImpl*> still;
    for (TrackImpl* track : retired_) (wait || track->ReaderDone() ? done : still).push_back(track);
    retired_.swap(still);
  }
  if (done.empty()) return;
  // The callback may still hold a track it read from its slot before the
  // slot was cleared: one pass of the lock makes sure it has let go.
  const SDL_AudioDeviceID device = device_.load();
  if (device) {
    SDL_LockAudioDevice(device);
    SDL_UnlockAudioDevice(device);
  }
  for (TrackImpl* track : done) {
    delete track;  // joins its reader
    --live_readers_;
  }
}

bool EngineImpl::OpenDevice(std::string* error) {
  if (fail_opens_.load() > 0) {
    --fail_opens_;
    *error = "cannot open the audio device (a failure asked for by a test)";
    return false;
  }
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) {
    *error = std::string("cannot start audio: ") + SDL_GetError();
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = kEngineRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = kDeviceFrames;
  want.callback = &EngineImpl::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!device) {
    *error = std::string("cannot open the audio device: ") + SDL_GetError();
    // Nothing stays behind: the next attempt starts from the beginning and
    // may find the sound server up again.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  device_.store(device);
  ++opens_;
  SDL_PauseAudioDevice(device, 0);
  return true;
}

void EngineImpl::CloseDevice() {
  const SDL_AudioDeviceID device = device_.load();
  if (!device) return;
  SDL_CloseAudioDevice(device);  // waits for the callback to end
  device_.store(0);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Closes the device unless a play runs. A play started meanwhile either is
// seen here or sees `closing_` and asks for the device again.
void EngineImpl::CloseIfIdle() {
  if (!device_.load()) return;
  closing_.store(true);
  for (auto& slot : slots_) {
    TrackImpl* track = slot.load();
    if (track && track->IsPlaying()) {
      closing_.store(false);
      return;
    }
  }
  CloseDevice();
  closing_.store(false);
}

// The device could not be opened: every play waiting for it ends, failed.
void EngineImpl::AbortPlays() {
  const audio::EndSink sink = sink_.load();
  for (auto& slot : slots_) {
    TrackImpl* track = slot.load();
    if (!track) continue;
    if (const std::uint64_t play = track->Abort(); play != 0 && sink) sink(track->owner, play, true);
  }
}

void EngineImpl::Callback(void* userdata, unsigned char* stream, int len) {
  auto* engine = static_cast<EngineImpl*>(userdata);
  std::memset(stream, 0, static_cast<std::size_t>(len));
  auto* out = reinterpret_cast<float*>(stream);
  const int frames = len / static_cast<int>(2 * sizeof(float));
  const audio::EndSink sink = engine->sink_.load();
  for (auto& slot : engine->slots_) {
    TrackImpl* track = slot.load();
    if (!track) continue;
    bool failed = false;
    if (const std::uint64_t ended = track->Mix(out, frames, &failed); ended != 0 && sink)
      sink(track->owner, ended, failed);
  }
  for (int i = 0; i < 2 * frames; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

extern "C" __attribute__((visibility("default"))) audio::Engine* tickwell_audio_engine(
    int api_version) {
  if (api_version != audio::kApiVersion) return nullptr;
  return &EngineImpl::Instance();
}
