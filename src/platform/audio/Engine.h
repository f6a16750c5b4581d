// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/AudioEngine.h"
#include "platform/audio/EngineSeams.h"

class TrackImpl;

// The audio device and its mixer, the engine's control thread and its device
// thread. Every SDL audio call (start, open, pause, close, stop) is made on
// the device thread, one at a time, so that a sound server that does not
// answer holds that thread only; the control thread hands it the work,
// waits for it at most kDeviceWaitMs, watches the open device and opens it
// again when the server has dropped it. The control thread also loads the
// sound font and frees released tracks once their readers have ended. The
// player's calls only set atomics or hand work over under a lock that no
// slow work is done under. The audio callback mixes the tracks' ready blocks
// and never waits for anything. It serves both of the module's entries: the
// program's engine and the tests' seams.
class EngineImpl final : public audio::Engine, public audio::EngineSeams {
 public:
  static EngineImpl& Instance();

  void SetEndSink(audio::EndSink sink) override { sink_.store(sink); }
  audio::Track* OpenTrack(const std::string& path, std::uint64_t owner) override;
  audio::Outcome EnsureDevice(int ms, std::string* error) override;
  void NoteIdle() override;
  void SetIdleCloseMs(int ms) override { idle_close_ms_.store(ms); }
  bool DeviceOpen() const override { return state_.load() == State::Open; }
  int DeviceOpens() const override { return opens_.load(); }
  void PrepareMidi() override;
  std::int64_t LastFirstSoundNs() const override { return first_sound_ns_.load(); }
  void Shutdown() override;

  // Test seams.
  void SetReadHook(audio::ReadHook hook) override;
  void FailDeviceOpens(int count) override { fail_opens_.store(count); }
  void HoldNextDeviceOpen(int ms) override { hold_open_ms_.store(ms); }
  void HoldNextDeviceFailure(int ms) override { hold_failure_ms_.store(ms); }
  void LoseDevice(bool stall) override;
  void SetIdleCloseHook(std::function<void()> hook) override;
  int LiveReaders() const override { return live_readers_.load(); }

  // Tracks.
  void Retire(TrackImpl* track);
  void ReaderFinished();
  void NoteFirstSound();

 private:
  EngineImpl() = default;
  static constexpr int kSlots = 64;

  // The device as the player sees it. Only the control thread changes it;
  // a play is told the device is ready only while it is Open, and the idle
  // close moves it to Closing before it looks for a play (see CloseIfIdle).
  enum class State { Closed, Opening, Open, Closing, Lost };
  // Work for the device thread.
  enum class Job { None, Open, Close, Pause, Quit };

  void StartControl();  // mutex_ held
  void Control();
  void DeviceThread();
  void Post(Job job);  // mutex_ held; the device thread is idle
  void JobDone(std::unique_lock<std::mutex>& lock);
  void AnswerAskers(bool ok, const std::string& error);  // mutex_ held
  bool DeviceLost();
  bool AnyPlaying() const;
  void CloseIfIdle(std::unique_lock<std::mutex>& lock);
  void AbortPlays(const std::string& why);
  void FailDevice(std::unique_lock<std::mutex>& lock, std::string why);
  void FreeDoneTracks(bool wait);
  void WaitOutCallback() const;
  bool OpenDevice(std::uint32_t* opened, std::string* error);  // device thread
  static void Callback(void* userdata, unsigned char* stream, int len);

  std::array<std::atomic<TrackImpl*>, kSlots> slots_{};
  std::atomic<audio::EndSink> sink_{nullptr};
  std::atomic<State> state_{State::Closed};
  std::atomic<std::uint32_t> device_{0};  // the SDL device while Open or Closing
  std::atomic<int> opens_{0};
  std::atomic<int> idle_close_ms_{3000};
  std::atomic<int> fail_opens_{0};
  std::atomic<int> hold_open_ms_{0};
  std::atomic<int> hold_failure_ms_{0};
  std::atomic<bool> fake_removed_{false};
  std::atomic<int> live_readers_{0};
  std::atomic<std::int64_t> first_sound_ns_{0};
  // Audio callback: odd while it runs; the steady time of its latest call.
  std::atomic<std::uint64_t> callback_seq_{0};
  std::atomic<std::int64_t> last_callback_ns_{0};

  // Control thread and what is handed to it.
  std::mutex mutex_;
  std::condition_variable work_cv_;    // the control thread waits for work
  std::condition_variable done_cv_;    // the player waits for a device answer
  std::condition_variable device_cv_;  // the device thread waits for a job
  std::thread control_;
  std::thread device_thread_;
  bool shutdown_ = false;
  bool shut_ = false;
  bool want_font_ = false;
  std::uint64_t device_asked_ = 0, device_answered_ = 0;
  bool device_ok_ = false;
  std::string device_error_;
  // The device thread's job: posted, running since, finished with.
  Job job_ = Job::None;
  Job running_job_ = Job::None;
  bool job_running_ = false;
  bool quit_ = false;         // the device thread ends after its job
  bool device_quit_ = false;  // it has
  bool job_finished_ = false;
  Job job_done_ = Job::None;
  std::uint32_t job_device_ = 0;
  std::string job_error_;
  std::chrono::steady_clock::time_point job_since_;
  bool gave_up_ = false;  // the running open was given up (its askers failed)
  // A lost device is opened again while plays wait, until this moment.
  bool reconnecting_ = false;
  std::chrono::steady_clock::time_point reconnect_until_, retry_at_;
  std::chrono::steady_clock::time_point next_check_;
  bool idle_pending_ = false;
  std::chrono::steady_clock::time_point idle_at_;
  bool reader_finished_ = false;
  std::vector<TrackImpl*> retired_;
  std::shared_ptr<const audio::ReadHook> hook_;
  std::function<void()> idle_close_hook_;
};
