#pragma once

#include <QString>
#include <cstdint>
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
  // A hint that `path` may be opened later (an armed alarm's sound): the
  // player may get ready for it in the background, so that the play starts
  // at once. Opens nothing and never fails.
  virtual void PrepareFor(const QString& path) { (void)path; }
  // Called for every notification.
  std::function<void()> on_notify;
};

// Real player on SDL's audio device: wave files streamed from the file, MIDI
// files played by a synthesiser of their own (fluidsynth, with a shared
// General MIDI sound font) rendered as the device asks. Only regular files
// are opened. Open() reads the header (and a MIDI file's events) and returns
// at once; what is slow is prepared on a worker thread, and the play starts
// sounding when it is ready. Where no audio device exists SDL's dummy driver
// keeps timing and notifications the same.
//
// Memory: a PCM or float wave is streamed whatever its size; a MIDI file is
// refused (MediaError) above 8 MiB, a compressed wave (ADPCM and the like)
// above 16 MiB.
std::unique_ptr<MediaPlayer> CreateSdlMediaPlayer();

// The process's one audio device is opened by Open() or Play() and closed
// this long (default 3000 ms) after the last play has ended or been stopped.
bool AudioDeviceIsOpen();
int AudioDeviceOpenCount();  // how many times it has been opened
void SetAudioDeviceIdleCloseMs(int ms);
// Steady-clock nanoseconds at which the latest play first made an audible
// sample (0: none yet); for measurements.
std::int64_t LastFirstSoundNs();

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
