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

class TrackImpl;

// The audio device and its mixer, and the engine's control thread. The
// device (SDL) is opened on request and closed after an idle spell, both on
// the control thread, which also loads the sound font and frees released
// tracks once their readers have ended. The player's calls only set atomics
// or hand work over under a lock that no slow work is done under. The audio
// callback mixes the tracks' ready blocks and never waits for anything.
class EngineImpl final : public audio::Engine {
 public:
  static EngineImpl& Instance();

  void SetEndSink(audio::EndSink sink) override { sink_.store(sink); }
  audio::Track* OpenTrack(const std::string& path, std::uint64_t owner) override;
  audio::Outcome EnsureDevice(int ms, std::string* error) override;
  void NoteIdle() override;
  void SetIdleCloseMs(int ms) override { idle_close_ms_.store(ms); }
  bool DeviceOpen() const override { return device_.load() != 0; }
  int DeviceOpens() const override { return opens_.load(); }
  void PrepareMidi() override;
  std::int64_t LastFirstSoundNs() const override { return first_sound_ns_.load(); }
  void Shutdown() override;
  void SetReadHook(audio::ReadHook hook) override;
  void FailDeviceOpens(int count) override { fail_opens_.store(count); }
  int LiveReaders() const override { return live_readers_.load(); }

  // Tracks.
  void Retire(TrackImpl* track);
  void ReaderFinished();
  void NoteFirstSound();

 private:
  EngineImpl() = default;
  static constexpr int kSlots = 64;

  void StartControl();  // mutex_ held
  void Control();
  bool OpenDevice(std::string* error);
  void CloseDevice();
  void CloseIfIdle();
  void AbortPlays();
  void FreeDoneTracks(bool wait);
  static void Callback(void* userdata, unsigned char* stream, int len);

  std::array<std::atomic<TrackImpl*>, kSlots> slots_{};
  std::atomic<audio::EndSink> sink_{nullptr};
  std::atomic<std::uint32_t> device_{0};
  std::atomic<bool> closing_{false};
  std::atomic<int> opens_{0};
  std::atomic<int> idle_close_ms_{3000};
  std::atomic<int> fail_opens_{0};
  std::atomic<int> live_readers_{0};
  std::atomic<std::int64_t> first_sound_ns_{0};

  // Control thread and what is handed to it.
  std::mutex mutex_;
  std::condition_variable work_cv_;  // the control thread waits for work
  std::condition_variable done_cv_;  // the player waits for a device answer
  std::thread control_;
  bool shutdown_ = false;
  bool shut_ = false;
  bool want_font_ = false;
  std::uint64_t device_asked_ = 0, device_answered_ = 0;
  bool device_ok_ = false;
  std::string device_error_;
  bool idle_pending_ = false;
  std::chrono::steady_clock::time_point idle_at_;
  bool reader_finished_ = false;
  std::vector<TrackImpl*> retired_;
  std::shared_ptr<const audio::ReadHook> hook_;
};
