// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/Engine.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "platform/audio/MidiSource.h"
#include "platform/audio/Source.h"
#include "platform/audio/Track.h"

namespace {

constexpr int kDeviceFrames = 1024;
// How often the open device is looked at, how long its callback may be
// silent while a play waits before the device counts as lost, and how soon
// a lost device is tried again.
constexpr int kCheckMs = 250;
constexpr long long kStallMs = 1000;
constexpr int kRetryMs = 500;
// How long the program's end waits for the device thread.
constexpr int kExitWaitMs = 250;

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
  if (state_.load() == State::Open) return audio::Outcome::Ready;
  std::unique_lock<std::mutex> lock(mutex_);
  if (shut_ || shutdown_) {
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

void EngineImpl::LoseDevice(bool stall) {
  if (!stall) {
    fake_removed_.store(true);
    return;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (state_.load() == State::Open && !job_running_) Post(Job::Pause);
}

void EngineImpl::SetIdleCloseHook(std::function<void()> hook) {
  std::lock_guard<std::mutex> lock(mutex_);
  idle_close_hook_ = std::move(hook);
}

void EngineImpl::Shutdown() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (shut_) return;
    shutdown_ = true;
    AnswerAskers(false, "the audio engine has ended");
  }
  work_cv_.notify_all();
  if (control_.joinable()) control_.join();
  // The device thread closes the device and stops SDL's audio. A sound
  // server that does not answer may hold it in SDL for half a minute: the
  // program's end does not wait for that, and the thread ends with the
  // process.
  bool device_thread_ended = true;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (device_thread_.joinable()) {
      quit_ = true;
      device_cv_.notify_all();
      device_thread_ended = done_cv_.wait_for(lock, std::chrono::milliseconds(kExitWaitMs),
                                              [this] { return device_quit_; });
    }
  }
  if (device_thread_ended && device_thread_.joinable()) device_thread_.join();
  // What was never handed to the control thread: tracks still open. The
  // callback may still run on a device that could not be closed.
  std::vector<TrackImpl*> open;
  for (auto& slot : slots_)
    if (TrackImpl* track = slot.exchange(nullptr)) open.push_back(track);
  WaitOutCallback();
  for (TrackImpl* track : open) {
    track->Quit();
    delete track;  // joins its reader
    --live_readers_;
  }
  FreeSharedSoundFont();
  if (device_thread_ended) SDL_Quit();
  std::lock_guard<std::mutex> lock(mutex_);
  shut_ = true;
}

void EngineImpl::StartControl() {
  if (!control_.joinable() && !shutdown_) control_ = std::thread([this] { Control(); });
}

void EngineImpl::Post(Job job) {
  if (!device_thread_.joinable()) device_thread_ = std::thread([this] { DeviceThread(); });
  job_ = job;
  running_job_ = job;
  job_running_ = true;
  job_since_ = std::chrono::steady_clock::now();
  device_cv_.notify_all();
}

void EngineImpl::AnswerAskers(bool ok, const std::string& error) {
  if (device_answered_ >= device_asked_) return;
  device_answered_ = device_asked_;
  device_ok_ = ok;
  device_error_ = error;
  done_cv_.notify_all();
}

bool EngineImpl::AnyPlaying() const {
  for (const auto& slot : slots_) {
    const TrackImpl* track = slot.load();
    if (track && track->IsPlaying()) return true;
  }
  return false;
}

// The server dropped the open device (SDL then marks it stopped, as it
// reports a removed device), or the callback has not been called for a
// while although a play waits for it.
bool EngineImpl::DeviceLost() {
  if (fake_removed_.load()) return true;
  if (SDL_GetAudioDeviceStatus(device_.load()) == SDL_AUDIO_STOPPED) return true;
  return AnyPlaying() && SteadyNs() - last_callback_ns_.load() > kStallMs * 1000000LL;
}

void EngineImpl::Control() {
  using std::chrono::milliseconds;
  using Time = std::chrono::steady_clock::time_point;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (shutdown_) break;
    const Time now = std::chrono::steady_clock::now();
    const State state = state_.load();
    if (job_finished_) {
      JobDone(lock);
      continue;
    }
    const bool slow_job = job_running_ && (running_job_ == Job::Open || running_job_ == Job::Close);
    if (slow_job && !gave_up_ && now - job_since_ >= milliseconds(audio::kDeviceWaitMs)) {
      // The sound server does not answer: whoever waits for the device
      // fails now, and the job is left to end when it does.
      gave_up_ = true;
      reconnecting_ = false;
      FailDevice(lock, "the sound server does not answer");
      continue;
    }
    if (device_asked_ > device_answered_) {
      if (state == State::Open) {
        AnswerAskers(true, {});
        continue;
      }
      if (job_running_ && gave_up_) {
        AnswerAskers(false, "the sound server does not answer");
        continue;
      }
      if (!job_running_ && state == State::Closed && (!reconnecting_ || now >= retry_at_)) {
        state_.store(State::Opening);
        Post(Job::Open);
        continue;
      }
      // Otherwise the job under way brings the answer.
    }
    if (reconnecting_ && !job_running_ && state == State::Closed && now >= retry_at_) {
      if (AnyPlaying()) {
        state_.store(State::Opening);
        Post(Job::Open);
      } else {
        reconnecting_ = false;
      }
      continue;
    }
    if (state == State::Open && !job_running_ && now >= next_check_) {
      next_check_ = now + milliseconds(kCheckMs);
      if (DeviceLost()) {
        // Closed and opened again while the plays wait for it.
        state_.store(State::Lost);
        if (!reconnecting_) reconnect_until_ = now + milliseconds(audio::kDeviceWaitMs);
        reconnecting_ = true;
        retry_at_ = now;
        Post(Job::Close);
      }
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
    if (idle_pending_ && now >= idle_at_) {
      idle_pending_ = false;
      CloseIfIdle(lock);
      continue;
    }
    Time wake = Time::max();
    if (slow_job && !gave_up_)
      wake = std::min(wake, job_since_ + milliseconds(audio::kDeviceWaitMs));
    if (state == State::Open && !job_running_) wake = std::min(wake, next_check_);
    if (reconnecting_ && !job_running_) wake = std::min(wake, retry_at_);
    if (idle_pending_) wake = std::min(wake, idle_at_);
    if (wake == Time::max())
      work_cv_.wait(lock);
    else
      work_cv_.wait_until(lock, wake);
  }
  lock.unlock();
  FreeDoneTracks(true);
  // SDL frees its per-thread error text only for threads it started itself.
  SDL_TLSCleanup();
}

// What the device thread has done (mutex_ held).
void EngineImpl::JobDone(std::unique_lock<std::mutex>& lock) {
  using std::chrono::milliseconds;
  job_finished_ = false;
  const auto now = std::chrono::steady_clock::now();
  const bool given_up = gave_up_;
  gave_up_ = false;
  switch (job_done_) {
    case Job::Open:
      if (job_device_ != 0) {
        device_.store(job_device_);
        last_callback_ns_.store(SteadyNs());
        state_.store(State::Open);
        ++opens_;
        reconnecting_ = false;
        next_check_ = now + milliseconds(kCheckMs);
        AnswerAskers(true, {});
        // Opened late, or for a play that has ended meanwhile: closed again
        // unless something plays.
        idle_pending_ = true;
        idle_at_ = now + milliseconds(idle_close_ms_.load());
        break;
      }
      state_.store(State::Closed);
      if (reconnecting_ && now < reconnect_until_) {
        retry_at_ = now + milliseconds(kRetryMs);
        break;
      }
      reconnecting_ = false;
      if (!given_up) FailDevice(lock, job_error_);
      break;
    case Job::Close:
      device_.store(0);
      fake_removed_.store(false);
      state_.store(State::Closed);
      if (given_up) reconnecting_ = false;
      break;
    default:
      break;
  }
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
  // slot was cleared.
  WaitOutCallback();
  for (TrackImpl* track : done) {
    delete track;  // joins its reader
    --live_readers_;
  }
}

// Returns once a callback that may have read a slot before it was cleared
// has returned (the callback never waits, so neither does this for long).
void EngineImpl::WaitOutCallback() const {
  const std::uint64_t seq = callback_seq_.load();
  if (seq % 2 == 0) return;
  while (callback_seq_.load() == seq) std::this_thread::sleep_for(std::chrono::microseconds(200));
}

// Closes the device unless a play runs. The device is Closing before the
// plays are looked at, and a play is started before the device is looked
// at (both in one order of all atomic operations): either this sees the play,
// or the play sees the device is not Open and asks for it again.
void EngineImpl::CloseIfIdle(std::unique_lock<std::mutex>& lock) {
  if (state_.load() != State::Open) return;
  if (job_running_) {
    idle_pending_ = true;
    idle_at_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRetryMs);
    return;
  }
  state_.store(State::Closing);
  if (AnyPlaying()) {
    state_.store(State::Open);
    return;
  }
  if (idle_close_hook_) {
    const std::function<void()> hook = idle_close_hook_;
    lock.unlock();
    hook();
    lock.lock();
  }
  Post(Job::Close);
}

// The device cannot be had: the plays that wait for it end, failed, and then
// whoever asked for it hears so (mutex_ held on entry and on return). In this
// order a play started after the answer, by a caller that tries again at
// once, is not ended by this failure.
void EngineImpl::FailDevice(std::unique_lock<std::mutex>& lock, std::string why) {
  lock.unlock();
  AbortPlays(why);
  if (const int ms = hold_failure_ms_.exchange(0); ms > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  lock.lock();
  AnswerAskers(false, why);
}

// Every play still waiting for a device that could not be found ends, failed.
void EngineImpl::AbortPlays(const std::string& why) {
  const audio::EndSink sink = sink_.load();
  for (auto& slot : slots_) {
    TrackImpl* track = slot.load();
    if (!track) continue;
    if (const std::uint64_t play = track->Abort(why); play != 0 && sink)
      sink(track->owner, play, true);
  }
}

void EngineImpl::DeviceThread() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    device_cv_.wait(lock, [this] { return job_ != Job::None || quit_; });
    if (job_ == Job::None) break;  // quit_, with nothing left to do
    const Job job = job_;
    job_ = Job::None;
    const SDL_AudioDeviceID device = device_.load();
    lock.unlock();
    std::string error;
    std::uint32_t opened = 0;
    switch (job) {
      case Job::Open:
        if (!OpenDevice(&opened, &error)) opened = 0;
        break;
      case Job::Close:
        if (device) {
          SDL_CloseAudioDevice(device);  // waits for the callback to end
          SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
        break;
      case Job::Pause:
        if (device) SDL_PauseAudioDevice(device, 1);
        break;
      default:
        break;
    }
    lock.lock();
    job_running_ = false;
    job_finished_ = true;
    job_done_ = job;
    job_device_ = opened;
    job_error_ = error;
    work_cv_.notify_all();
  }
  // The program ends: the device goes, whatever holds it.
  const SDL_AudioDeviceID device = device_.load();
  lock.unlock();
  if (device) {
    SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  device_.store(0);
  state_.store(State::Closed);
  // SDL frees its per-thread error text only for threads it started itself.
  SDL_TLSCleanup();
  lock.lock();
  device_quit_ = true;
  done_cv_.notify_all();
}

bool EngineImpl::OpenDevice(std::uint32_t* opened, std::string* error) {
  if (const int ms = hold_open_ms_.exchange(0); ms > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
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
  SDL_PauseAudioDevice(device, 0);
  *opened = device;
  return true;
}

void EngineImpl::Callback(void* userdata, unsigned char* stream, int len) {
  auto* engine = static_cast<EngineImpl*>(userdata);
  engine->callback_seq_.fetch_add(1);
  engine->last_callback_ns_.store(SteadyNs());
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
  engine->callback_seq_.fetch_add(1);
}

extern "C" __attribute__((visibility("default"))) audio::Engine* tickwell_audio_engine(
    int api_version) {
  if (api_version != audio::kApiVersion) return nullptr;
  return &EngineImpl::Instance();
}

extern "C" __attribute__((visibility("default"))) audio::EngineSeams* tickwell_audio_test_seams(
    int api_version) {
  if (api_version != audio::kApiVersion) return nullptr;
  return &EngineImpl::Instance();
}
