// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/MediaPlayer.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <atomic>
#include <chrono>
#include <string>
#include <unordered_map>

#include "platform/MediaError.h"
#include "platform/SoundModule.h"

// The player on the UI thread. What it asks of the engine returns at once
// (Open() and Play() wait a bounded while for an answer, see MediaPlayer.h);
// the end of a play comes from the audio thread as a posted event.

namespace {

std::atomic<int> open_wait_ms{20};

void PostToUi(std::function<void()> fn) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

class ModulePlayer;
// The players alive, by id; UI thread only. A notification for a player that
// has gone finds nothing.
std::unordered_map<std::uint64_t, ModulePlayer*> players;
std::uint64_t last_player_id = 0;

bool IsMidiName(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  return suffix == QLatin1String("mid") || suffix == QLatin1String("midi");
}

class ModulePlayer : public MediaPlayer {
 public:
  explicit ModulePlayer(SoundModule& module) : module_(module), id_(++last_player_id) {
    players[id_] = this;
  }

  ~ModulePlayer() override {
    ReleaseTrack();
    players.erase(id_);
  }

  void SetFileName(const QString& path) override { file_ = path; }
  QString FileName() const override { return file_; }

  void PrepareFor(const QString& path) override { module_.LoadAhead(IsMidiName(path)); }

  void Open() override {
    ReleaseTrack();
    audio::Engine& engine = module_.Engine();
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(open_wait_ms);
    audio::Track* track = engine.OpenTrack(QFile::encodeName(file_).toStdString(), id_);
    // The reader and the device get ready side by side. A device that
    // cannot be opened is the play's failure, not the file's.
    std::string error;
    engine.EnsureDevice(open_wait_ms, nullptr);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (track->WaitOpened(std::max<int>(0, static_cast<int>(left.count())), &error) ==
        audio::Outcome::Failed) {
      track->Release();
      throw MediaError(error + " (" + file_.toStdString() + ")");
    }
    track_ = track;
    engine.NoteIdle();
  }

  void Play() override {
    audio::Track* track = Track();
    if (!track) throw MediaError("no file is open");
    std::string error;
    if (track->Failed(&error)) throw MediaError(error + " (" + file_.toStdString() + ")");
    // A play asked for during a play starts over; the replaced play does not
    // report, or a handler that plays again on every notification would
    // restart the sound for ever.
    current_ = track->Play();
    if (module_.Engine().EnsureDevice(open_wait_ms, &error) == audio::Outcome::Failed) {
      track->Stop();
      current_ = 0;
      throw MediaError(error);
    }
  }

  bool IsPlaying() const override {
    const audio::Track* track = Track();
    return track && track->IsPlaying();
  }

  void Stop() override {
    if (audio::Track* track = Track()) {
      track->Stop();
      if (audio::Engine* engine = module_.Loaded()) engine->NoteIdle();
    }
    current_ = 0;
    PostNotification();
  }

  void Close() override {
    ReleaseTrack();
    PostNotification();
  }

  // A play has ended by itself or failed (on the UI thread, from the audio
  // thread).
  void Ended(std::uint64_t play, bool failed) {
    if (audio::Engine* engine = module_.Loaded()) engine->NoteIdle();
    // A play stopped or replaced meanwhile has reported already.
    if (play != current_) return;
    current_ = 0;
    if (!failed) return Notify(id_);
    audio::Track* track = Track();
    std::string why = track ? track->PlayError() : std::string();
    if (why.empty()) why = "the play failed";
    // The handler may destroy the player, and with it on_error.
    const std::function<void(const std::string&)> report = on_error;
    if (report) report(why + " (" + file_.toStdString() + ")");
  }

  static void Notify(std::uint64_t id) {
    auto it = players.find(id);
    if (it == players.end()) return;
    // The handler may destroy the player, and with it on_notify.
    const std::function<void()> notify = it->second->on_notify;
    if (notify) notify();
  }

 private:
  // The open track; none once the engine has ended with the program.
  audio::Track* Track() const { return AudioEnded() ? nullptr : track_; }

  void ReleaseTrack() {
    if (audio::Track* track = Track()) track->Release();
    track_ = nullptr;
    current_ = 0;
  }

  void PostNotification() {
    const std::uint64_t id = id_;
    PostToUi([id] { Notify(id); });
  }

  SoundModule& module_;
  const std::uint64_t id_;
  QString file_;
  audio::Track* track_ = nullptr;
  std::uint64_t current_ = 0;  // the play whose end is reported
};

}  // namespace

// The engine's end sink: runs on the audio thread.
void PlayerEnded(std::uint64_t owner, std::uint64_t play, bool failed) {
  PostToUi([owner, play, failed] {
    auto it = players.find(owner);
    if (it != players.end()) it->second->Ended(play, failed);
  });
}

std::unique_ptr<MediaPlayer> CreateModuleMediaPlayer(SoundModule& module) {
  return std::make_unique<ModulePlayer>(module);
}

std::unique_ptr<MediaPlayer> CreateSdlMediaPlayer() {
  return CreateModuleMediaPlayer(SoundModule::Process());
}

void SetMediaOpenWaitMs(int ms) { open_wait_ms = ms; }
int MediaOpenWaitMs() { return open_wait_ms; }
