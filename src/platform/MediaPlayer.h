#pragma once

#include <QString>
#include <functional>
#include <memory>

// The hidden media player: one file at a time, played without waiting, with
// a notification when a play ends (delivered on the UI thread through the
// event loop, after the operation that caused it). Stopping and closing send
// a notification too. Open() throws MediaError for a file it cannot decode.
class MediaPlayer {
 public:
  virtual ~MediaPlayer() = default;
  virtual void SetFileName(const QString& path) = 0;
  virtual QString FileName() const = 0;
  virtual void Open() = 0;
  // Plays from the beginning (a play asked for at the end of the file starts
  // from the beginning). Notify: send the end notification.
  virtual void Play() = 0;
  virtual bool IsPlaying() const = 0;
  virtual void Stop() = 0;
  virtual void Close() = 0;
  // Called for every notification.
  std::function<void()> on_notify;
};

// Real player on SDL2_mixer (wave and MIDI); each instance plays on its own
// channel. Where no audio device exists SDL's dummy driver keeps timing and
// notifications the same.
std::unique_ptr<MediaPlayer> CreateSdlMediaPlayer();

// A player that records calls. Like the real one it queues its
// notifications; tests deliver them with DeliverNotifications().
class FakeMediaPlayer : public MediaPlayer {
 public:
  void SetFileName(const QString& path) override { file = path; }
  QString FileName() const override { return file; }
  void Open() override;
  void Play() override;
  bool IsPlaying() const override { return playing; }
  void Stop() override;
  void Close() override;
  // Simulates the end of a play.
  void FinishPlay();
  // Runs on_notify once for every queued notification (and for those that
  // those calls queue in turn); returns how many ran. A handler that queues
  // one more every time stops after kMaxDeliveries.
  int DeliverNotifications();
  static constexpr int kMaxDeliveries = 1000;

  QString file;
  bool fail_open = false;  // Open() throws MediaError
  bool open = false;
  bool playing = false;
  int pending = 0;  // notifications not delivered yet
  int opens = 0, plays = 0, stops = 0, closes = 0;
};
