// SPDX-License-Identifier: GPL-3.0-or-later
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QList>
#include <QThread>
#include <QTimer>
#include <QtEndian>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "MidiFiles.h"
#include "TestSupport.h"
#include "platform/MediaError.h"
#include "platform/MediaPlayer.h"
#include "platform/SoundModule.h"
#include "support/FakeMediaPlayer.h"
#include "support/SoundSeams.h"

namespace {

// A 16-bit mono PCM wave of a 440 Hz tone.
QByteArray WaveFile(int ms) {
  const int rate = 22050;
  const int frames = rate * ms / 1000;
  QByteArray data;
  for (int i = 0; i < frames; ++i) {
    const double v = 8000.0 * std::sin(2.0 * M_PI * 440.0 * i / rate);
    AppendLE(data, static_cast<quint16>(static_cast<qint16>(std::lround(v))), 2);
  }
  QByteArray out("RIFF");
  AppendLE(out, 36 + data.size(), 4);
  out.append("WAVEfmt ");
  AppendLE(out, 16, 4);
  AppendLE(out, 1, 2);  // PCM
  AppendLE(out, 1, 2);  // mono
  AppendLE(out, rate, 4);
  AppendLE(out, rate * 2, 4);
  AppendLE(out, 2, 2);
  AppendLE(out, 16, 2);
  out.append("data");
  AppendLE(out, data.size(), 4);
  return out + data;
}

// A format-0 Standard MIDI File: one middle C of 100 ms on the piano.
QByteArray MidiFile() {
  const QByteArray track = QByteArray::fromHex(
      "00ff510307a120"  // tempo: 500000 us a quarter note, so 96 ticks are 100 ms
      "00c000"          // program 0
      "00903c64"        // note on
      "60803c40"        // 96 ticks later, note off
      "00ff2f00");      // end of track
  QByteArray out = QByteArray::fromHex(
      "4d546864"  // MThd
      "00000006"  // header length
      "0000"      // format 0
      "0001"      // one track
      "01e0");    // 480 ticks a quarter note
  out.append("MTrk");
  out.append(QByteArray::fromHex("000000")).append(static_cast<char>(track.size()));
  return out + track;
}

// Runs the event loop until done() holds; false after timeout_ms. Only the
// real player's ends need this: they come when the sound has played.
bool WaitFor(const std::function<bool()>& done, int timeout_ms = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.hasExpired(timeout_ms)) return false;
    QEventLoop loop;
    QTimer::singleShot(5, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

// Delivers what is already queued, without waiting for anything new.
void DeliverQueued() { QCoreApplication::sendPostedEvents(); }

// Counts a player's notifications and failures, and where they ran.
struct Notifications {
  int count = 0;
  int errors = 0;
  std::string why;  // the latest failure's reason
  bool off_ui_thread = false;
  bool while_playing = false;

  void Attach(MediaPlayer& player) {
    player.on_notify = [this, &player] {
      ++count;
      if (QThread::currentThread() != QCoreApplication::instance()->thread()) off_ui_thread = true;
      if (player.IsPlaying()) while_playing = true;
    };
    player.on_error = [this, &player](const std::string& reason) {
      ++errors;
      why = reason;
      if (QThread::currentThread() != QCoreApplication::instance()->thread()) off_ui_thread = true;
      if (player.IsPlaying()) while_playing = true;
    };
  }
};

audio::EngineSeams& Seams() { return SoundSeams(BuiltSoundModule()); }

// The settings every test starts from, restored however the test ends.
class SdlMediaPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.Write("tone.wav", WaveFile(150));
    dir.Write("note.mid", MidiFile());
    open_wait_ms_ = MediaOpenWaitMs();
  }
  void TearDown() override {
    SetAudioDeviceIdleCloseMs(3000);
    SetMediaOpenWaitMs(open_wait_ms_);
    Seams().SetReadHook(nullptr);
    Seams().FailDeviceOpens(0);
    Seams().HoldNextDeviceOpen(0);
    Seams().SetIdleCloseHook(nullptr);
  }

  std::unique_ptr<MediaPlayer> OpenPlayer(const QString& name) {
    auto player = CreateSdlMediaPlayer();
    player->SetFileName(dir.File(name));
    player->Open();
    return player;
  }

  ScratchDir dir;

 private:
  int open_wait_ms_ = 0;
};

// A wave and a MIDI file: the play returns at once, and the end is notified
// once, on the UI thread, when the sound has played.
TEST_F(SdlMediaPlayerTest, PlayReturnsAtOnceAndTheEndIsNotifiedOnTheUiThread) {
  struct Case {
    const char* name;
    int shortest_ms;  // the sound lasts at least this, with or without a sound card
  };
  const Case cases[] = {{"tone.wav", 100}, {"note.mid", 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto player = OpenPlayer(c.name);
    EXPECT_EQ(player->FileName(), dir.File(c.name));
    Notifications seen;
    seen.Attach(*player);
    EXPECT_FALSE(player->IsPlaying());

    QElapsedTimer elapsed;
    elapsed.start();
    player->Play();
    EXPECT_TRUE(player->IsPlaying());
    DeliverQueued();
    EXPECT_EQ(seen.count, 0);

    ASSERT_TRUE(WaitFor([&] { return seen.count > 0; }, 10000));
    EXPECT_GE(elapsed.elapsed(), c.shortest_ms);
    EXPECT_EQ(seen.count, 1);
    EXPECT_EQ(seen.errors, 0);
    EXPECT_FALSE(seen.off_ui_thread);
    EXPECT_FALSE(seen.while_playing);
    EXPECT_FALSE(player->IsPlaying());
  }
}

TEST_F(SdlMediaPlayerTest, StopAndCloseNotifyOnceAfterTheyReturn) {
  struct Case {
    const char* name;
    bool playing;  // playing before the call
    void (MediaPlayer::*call)();
  };
  const Case cases[] = {
      {"stop while playing", true, &MediaPlayer::Stop},
      {"stop while idle", false, &MediaPlayer::Stop},
      {"close while playing", true, &MediaPlayer::Close},
      {"close while idle", false, &MediaPlayer::Close},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto player = OpenPlayer("tone.wav");
    bool inside_call = false;
    int during_call = 0, after_call = 0;
    player->on_notify = [&] { ++(inside_call ? during_call : after_call); };
    if (c.playing) player->Play();

    inside_call = true;
    (player.get()->*c.call)();
    inside_call = false;
    EXPECT_FALSE(player->IsPlaying());
    DeliverQueued();
    EXPECT_EQ(during_call, 0);
    // One notification: a play cut short does not report an end as well.
    EXPECT_EQ(after_call, 1);
  }
}

TEST_F(SdlMediaPlayerTest, CloseForgetsTheFileUntilTheNextOpen) {
  auto player = OpenPlayer("tone.wav");
  player->Close();
  EXPECT_THROW(player->Play(), MediaError);
  EXPECT_FALSE(player->IsPlaying());

  player->Open();
  Notifications seen;
  seen.Attach(*player);
  player->Play();
  EXPECT_TRUE(player->IsPlaying());
  player->Stop();
}

// Playing again from the end notification loops a wave or a MIDI file until
// the handler stops it.
TEST_F(SdlMediaPlayerTest, PlayingAgainFromTheNotificationLoopsUntilStopped) {
  for (const char* name : {"tone.wav", "note.mid"}) {
    SCOPED_TRACE(name);
    auto player = OpenPlayer(name);
    bool repeat = true;
    int ends = 0, notifications = 0, plays = 1;
    player->on_notify = [&] {
      ++notifications;
      if (!repeat) return;
      ++ends;
      if (ends < 3) {
        player->Play();
        ++plays;
      } else {
        // The handler clears its flag first, so the stop's and the close's
        // own notifications do not start the sound again.
        repeat = false;
        player->Stop();
        player->Close();
      }
    };
    player->Play();
    ASSERT_TRUE(WaitFor([&] { return notifications == 5; }, 15000));
    DeliverQueued();
    EXPECT_EQ(plays, 3);
    EXPECT_EQ(ends, 3);
    EXPECT_EQ(notifications, 5);
    EXPECT_FALSE(player->IsPlaying());
  }
}

TEST_F(SdlMediaPlayerTest, PlayDuringAPlayStartsOverWithoutANotification) {
  auto player = OpenPlayer("tone.wav");
  Notifications seen;
  seen.Attach(*player);
  player->Play();
  player->Play();
  EXPECT_TRUE(player->IsPlaying());
  DeliverQueued();
  EXPECT_EQ(seen.count, 0);
  ASSERT_TRUE(WaitFor([&] { return seen.count > 0; }));
  EXPECT_EQ(seen.count, 1);
}

TEST_F(SdlMediaPlayerTest, OpenReplacesTheFileWithoutANotification) {
  auto player = OpenPlayer("tone.wav");
  Notifications seen;
  seen.Attach(*player);
  player->Play();
  player->SetFileName(dir.File("note.mid"));
  player->Open();
  EXPECT_FALSE(player->IsPlaying());
  DeliverQueued();
  EXPECT_EQ(seen.count, 0);
  player->Play();
  ASSERT_TRUE(WaitFor([&] { return seen.count > 0; }, 10000));
  EXPECT_EQ(seen.count, 1);
}

TEST_F(SdlMediaPlayerTest, ManyPlayersPlayAtOnceAndEachEnds) {
  // More players than the mixer's first channels, MIDI and wave mixed.
  const QString files[] = {"note.mid", "note.mid", "tone.wav", "tone.wav", "tone.wav",
                           "tone.wav", "tone.wav", "tone.wav", "tone.wav", "tone.wav"};
  std::vector<std::unique_ptr<MediaPlayer>> players;
  std::vector<Notifications> seen(std::size(files));
  for (std::size_t i = 0; i < std::size(files); ++i) {
    players.push_back(OpenPlayer(files[i]));
    seen[i].Attach(*players[i]);
  }
  for (auto& player : players) player->Play();
  for (auto& player : players) EXPECT_TRUE(player->IsPlaying());

  ASSERT_TRUE(WaitFor(
      [&] {
        for (const Notifications& s : seen)
          if (s.count == 0) return false;
        return true;
      },
      10000));
  for (std::size_t i = 0; i < players.size(); ++i) {
    EXPECT_EQ(seen[i].count, 1) << i;
    EXPECT_FALSE(players[i]->IsPlaying()) << i;
  }
}

TEST_F(SdlMediaPlayerTest, FilesItCannotPlayThrowMediaError) {
  struct Case {
    const char* name;
    QByteArray bytes;
    bool write;
  };
  const QByteArray midi = MidiFile();
  const Case cases[] = {
      {"missing.wav", {}, false},
      {"empty.wav", {}, true},
      {"riff-junk.wav", QByteArray("RIFF\x10\0\0\0junkjunkjunkjunk", 24), true},
      {"text.wav", "this is a text file, not a sound\n", true},
      {"text.mid", "this is a text file, not a sound\n", true},
      {"cut-short.mid", midi.left(22), true},
      {"no-samples.wav", WaveFile(0), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.write) dir.Write(c.name, c.bytes);
    auto player = CreateSdlMediaPlayer();
    player->SetFileName(dir.File(c.name));
    EXPECT_THROW(player->Open(), MediaError);
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_THROW(player->Play(), MediaError);
  }
}

TEST_F(SdlMediaPlayerTest, AFailedOpenClosesTheFileOpenBefore) {
  dir.Write("text.wav", "not a sound");
  auto player = OpenPlayer("tone.wav");
  player->Play();
  player->SetFileName(dir.File("text.wav"));
  EXPECT_THROW(player->Open(), MediaError);
  EXPECT_FALSE(player->IsPlaying());
  EXPECT_THROW(player->Play(), MediaError);
}

TEST_F(SdlMediaPlayerTest, APlayerDestroyedBeforeItsNotificationIsLeftAlone) {
  int gone_notified = 0;
  {
    // Destroyed with a notification queued, and destroyed while playing.
    auto stopped = OpenPlayer("tone.wav");
    stopped->on_notify = [&] { ++gone_notified; };
    stopped->Play();
    stopped->Stop();
    auto playing = OpenPlayer("note.mid");
    playing->on_notify = [&] { ++gone_notified; };
    playing->Play();
  }
  // A new player takes over a freed channel; what was queued for the old
  // one must not reach it.
  auto next = OpenPlayer("tone.wav");
  Notifications seen;
  seen.Attach(*next);
  DeliverQueued();
  EXPECT_EQ(gone_notified, 0);
  EXPECT_EQ(seen.count, 0);
  next->Play();
  ASSERT_TRUE(WaitFor([&] { return seen.count > 0; }));
  EXPECT_EQ(seen.count, 1);
  EXPECT_EQ(gone_notified, 0);
}

TEST_F(SdlMediaPlayerTest, AHandlerMayDestroyItsOwnPlayer) {
  std::unique_ptr<MediaPlayer> player = OpenPlayer("tone.wav");
  int notified = 0;
  player->on_notify = [&] {
    ++notified;
    player.reset();
  };
  player->Play();
  player->Stop();
  DeliverQueued();
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(player, nullptr);
}

// A Standard MIDI File of one track whose events are given in hex.
QByteArray MidiWithTrack(const QByteArray& events_hex) {
  const QByteArray track = QByteArray::fromHex(events_hex);
  QByteArray out = QByteArray::fromHex("4d546864000000060000000101e0");
  out.append("MTrk");
  for (int shift : {24, 16, 8, 0}) out.append(static_cast<char>((track.size() >> shift) & 0xFF));
  return out + track;
}

// The play ends where the file's last track ends, whatever a note or a
// pedal still holds there, and playing again from the end notification
// starts it over, as the alarm loop does. A file whose last three seconds
// are silent ends at its own end all the same.
TEST_F(SdlMediaPlayerTest, AMidiPlayEndsWhereTheLastTrackEndsAndLoops) {
  std::vector<MidiEnd> cases = MidiEnds();
  cases.push_back({"a note, then three seconds of silence",
                   MidiWithTracks({"00903c64" "60803c40" "9560ff2f00"}), 3000});
  for (const MidiEnd& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write("end.mid", c.file);
    auto player = OpenPlayer("end.mid");
    int ends = 0;
    std::vector<qint64> ended_at;
    QElapsedTimer elapsed;
    player->on_notify = [&] {
      ended_at.push_back(elapsed.elapsed());
      if (++ends < 2) player->Play();
    };
    elapsed.start();
    player->Play();
    // Far longer than a play may last, far shorter than a note held for good.
    ASSERT_TRUE(WaitFor([&] { return ends == 2; }, 12000)) << ends << " plays ended";
    // Neither play ended before the file did (the device may take its first
    // block at once).
    EXPECT_GE(ended_at[0], c.ends_ms - 200);
    EXPECT_GE(ended_at[1] - ended_at[0], c.ends_ms - 200);
    EXPECT_FALSE(player->IsPlaying());
  }
}

// A wave header of the given format in front of `data`; `claimed` is the
// data size the header states.
QByteArray WaveHeader(int tag, int channels, int rate, int bits, quint32 claimed) {
  QByteArray out("RIFF");
  AppendLE(out, 36 + claimed, 4);
  out.append("WAVEfmt ");
  AppendLE(out, 16, 4);
  AppendLE(out, tag, 2);
  AppendLE(out, channels, 2);
  AppendLE(out, rate, 4);
  AppendLE(out, rate * channels * bits / 8, 4);
  AppendLE(out, channels * bits / 8, 2);
  AppendLE(out, bits, 2);
  out.append("data");
  AppendLE(out, claimed, 4);
  return out;
}

// Samples of a loud square wave, `frames` frames of the given width.
QByteArray SquareSamples(int frames, int channels, int bytes_per_sample, bool is_float) {
  QByteArray data;
  for (int i = 0; i < frames * channels; ++i) {
    const bool high = (i / channels / 20) % 2;
    if (is_float && bytes_per_sample == 4) {
      const float v = high ? 0.5f : -0.5f;
      data.append(reinterpret_cast<const char*>(&v), 4);
    } else if (is_float) {
      const double v = high ? 0.5 : -0.5;
      data.append(reinterpret_cast<const char*>(&v), 8);
    } else if (bytes_per_sample == 1) {
      data.append(static_cast<char>(high ? 0xC0 : 0x40));
    } else {
      const qint64 v =
          high ? (1LL << (8 * bytes_per_sample - 2)) : -(1LL << (8 * bytes_per_sample - 2));
      AppendLE(data, static_cast<quint32>(v), bytes_per_sample);
    }
  }
  return data;
}

TEST_F(SdlMediaPlayerTest, WaveFormatsPlayAndEnd) {
  struct Case {
    const char* name;
    int tag, channels, rate, bits;
    bool is_float;
  };
  const Case cases[] = {
      {"u8-mono-8k.wav", 1, 1, 8000, 8, false},     {"s16-stereo-48k.wav", 1, 2, 48000, 16, false},
      {"s24-mono-44k.wav", 1, 1, 44100, 24, false}, {"s32-stereo-22k.wav", 1, 2, 22050, 32, false},
      {"f32-mono-44k.wav", 3, 1, 44100, 32, true},  {"f64-stereo-16k.wav", 3, 2, 16000, 64, true},
      {"mulaw-8k.wav", 7, 1, 8000, 8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int frames = c.rate / 10;  // 100 ms
    const QByteArray data = SquareSamples(frames, c.channels, c.bits / 8, c.is_float);
    dir.Write(c.name, WaveHeader(c.tag, c.channels, c.rate, c.bits, data.size()) + data);
    auto player = OpenPlayer(c.name);
    Notifications seen;
    seen.Attach(*player);
    const std::int64_t before = LastFirstSoundNs();
    player->Play();
    ASSERT_TRUE(WaitFor([&] { return seen.count > 0; }));
    EXPECT_GT(LastFirstSoundNs(), before) << "it made a sound";
    EXPECT_FALSE(player->IsPlaying());
  }
}

TEST_F(SdlMediaPlayerTest, OnlyRegularFilesWithSoundAreOpened) {
  // A FIFO with no writer would block a plain open for ever.
  const QString fifo = dir.File("fifo.wav");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QByteArray garbage_tracks =
      QByteArray::fromHex("4d546864000000060001000201e0") + "MTrk" +
      QByteArray::fromHex("00000008") + QByteArray::fromHex("0102030405060708") + "MTrk" +
      QByteArray::fromHex("00000004") + QByteArray::fromHex("7f7f7f7f");
  dir.Write("garbage-tracks.mid", garbage_tracks);
  dir.Write("zero.wav", QByteArray());
  for (const QString& path : {QStringLiteral("/dev/zero"), dir.Dir(), fifo,
                              dir.File("garbage-tracks.mid"), dir.File("zero.wav")}) {
    SCOPED_TRACE(path.toStdString());
    auto player = CreateSdlMediaPlayer();
    player->SetFileName(path);
    // Refused, not waited for: a FIFO would hold the reader and Open()
    // would give up waiting without an error.
    EXPECT_THROW(player->Open(), MediaError);
    EXPECT_THROW(player->Play(), MediaError);
  }
}

TEST_F(SdlMediaPlayerTest, HugeWavesAreStreamedNotRead) {
  // A header that claims 4 GB of samples over 100 ms of them, and a sparse
  // 2.5 GB file: both open at once and play from the file.
  const QByteArray data = SquareSamples(2205, 1, 2, false);
  dir.Write("claims-4gb.wav", WaveHeader(1, 1, 22050, 16, 0xFFFFFFF0u) + data);
  const QString sparse = dir.File("sparse.wav");
  {
    QFile file(sparse);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(WaveHeader(1, 2, 44100, 16, 0xA0000000u));
    ASSERT_TRUE(file.resize(0xA0000000LL + 44));
  }
  auto claims = OpenPlayer("claims-4gb.wav");
  Notifications seen;
  seen.Attach(*claims);
  claims->Play();
  ASSERT_TRUE(WaitFor([&] { return seen.count > 0; }));

  // Shared with the hook, which a released reader may still call after the
  // test.
  auto bytes_read = std::make_shared<std::atomic<qint64>>(0);
  Seams().SetReadHook([bytes_read](int fd, void* buf, std::size_t n, off_t offset) {
    const ssize_t got = ::pread(fd, buf, n, offset);
    if (got > 0) *bytes_read += got;
    return got;
  });
  auto big = OpenPlayer("sparse.wav");
  big->Play();
  WaitFor([] { return false; }, 300);
  EXPECT_TRUE(big->IsPlaying()) << "hours of silence to play";
  // The reader keeps a fraction of a second ahead of the device.
  EXPECT_GT(bytes_read->load(), 0);
  EXPECT_LT(bytes_read->load(), 4 << 20);
  big->Stop();
  EXPECT_FALSE(big->IsPlaying());
}

TEST_F(SdlMediaPlayerTest, MidiWithAnEnormousPauseKeepsPlayingWithoutRenderingAhead) {
  // A note, then a pause of 0x0FFFFFFF ticks (about 37 hours), then a note.
  dir.Write("long-pause.mid", MidiWithTrack("00903c64"
                                            "60803c40"
                                            "ffffff7f903c64"
                                            "60803c40"
                                            "00ff2f00"));
  auto player = OpenPlayer("long-pause.mid");
  Notifications seen;
  seen.Attach(*player);
  const std::int64_t before = LastFirstSoundNs();
  player->Play();
  ASSERT_TRUE(WaitFor([&] { return LastFirstSoundNs() > before; }, 10000)) << "the first note";
  WaitFor([] { return false; }, 500);
  EXPECT_TRUE(player->IsPlaying());
  EXPECT_EQ(seen.count, 0);
  player->Stop();
  DeliverQueued();
  EXPECT_EQ(seen.count, 1);
  EXPECT_FALSE(player->IsPlaying());
}

TEST_F(SdlMediaPlayerTest, APlayerDestroyedWhileItsFileIsPreparedIsSafe) {
  for (int i = 0; i < 5; ++i) {
    auto player = OpenPlayer("note.mid");
    int notified = 0;
    player->on_notify = [&] { ++notified; };
    if (i % 2) player->Play();
    player.reset();
    DeliverQueued();
    EXPECT_EQ(notified, 0);
  }
  // The sound font the workers share is still there for the next one.
  auto next = OpenPlayer("note.mid");
  Notifications seen;
  seen.Attach(*next);
  next->Play();
  ASSERT_TRUE(WaitFor([&] { return seen.count > 0; }, 10000));
  EXPECT_EQ(seen.count, 1);
}

TEST_F(SdlMediaPlayerTest, AFileDeletedAfterOpenStillPlays) {
  auto player = OpenPlayer("tone.wav");
  ASSERT_TRUE(QFile::remove(dir.File("tone.wav")));
  Notifications seen;
  seen.Attach(*player);
  player->Play();
  ASSERT_TRUE(WaitFor([&] { return seen.count > 0; }));
  EXPECT_EQ(seen.count, 1);
}

TEST_F(SdlMediaPlayerTest, TheDeviceIsHeldOnlyWhileSoundPlays) {
  SetAudioDeviceIdleCloseMs(200);
  dir.Write("long.wav", WaveFile(1200));
  auto shorter = OpenPlayer("tone.wav");
  auto longer = OpenPlayer("long.wav");
  EXPECT_TRUE(AudioDeviceIsOpen());
  Notifications short_seen, long_seen;
  short_seen.Attach(*shorter);
  long_seen.Attach(*longer);
  shorter->Play();
  longer->Play();
  // Two at once: the first to end leaves the device to the other.
  ASSERT_TRUE(WaitFor([&] { return short_seen.count > 0; }));
  WaitFor([] { return false; }, 400);
  EXPECT_TRUE(longer->IsPlaying());
  EXPECT_TRUE(AudioDeviceIsOpen());
  ASSERT_TRUE(WaitFor([&] { return long_seen.count > 0; }));
  EXPECT_TRUE(WaitFor([] { return !AudioDeviceIsOpen(); }, 2000)) << "closed after the last play";

  // The next open opens it again, and a stop lets it close again.
  const int opens = AudioDeviceOpenCount();
  shorter->Open();
  EXPECT_TRUE(AudioDeviceIsOpen());
  EXPECT_EQ(AudioDeviceOpenCount(), opens + 1);
  shorter->Play();
  shorter->Stop();
  EXPECT_TRUE(WaitFor([] { return !AudioDeviceIsOpen(); }, 2000));
  // A play after the device has closed opens it again.
  shorter->Play();
  EXPECT_TRUE(AudioDeviceIsOpen());
  EXPECT_TRUE(WaitFor([&] { return short_seen.count > 1; }));
}

// A disk that holds every read at or past `from` until the test opens it,
// as a sleeping USB disk or a stalled network share does. A watchdog opens
// it after 30 s, so a call that waits for the reader fails the test instead
// of hanging it. Readers may still read through it after the test (a
// released track's reader ends in the background): its state lives as long
// as they hold the hook.
class StalledDisk {
 public:
  explicit StalledDisk(off_t from) : state_(std::make_shared<State>()) {
    watchdog_ = std::thread([state = state_] {
      std::unique_lock<std::mutex> lock(state->mutex);
      if (!state->cv.wait_for(lock, std::chrono::seconds(30), [&] { return state->open; })) {
        state->open = true;
        state->watchdog_fired = true;
        state->cv.notify_all();
      }
    });
    Seams().SetReadHook(
        [state = state_, from](int fd, void* buf, std::size_t n, off_t offset) -> ssize_t {
          if (offset >= from) {
            std::unique_lock<std::mutex> lock(state->mutex);
            ++state->held;
            state->cv.notify_all();
            state->cv.wait(lock, [&] { return state->open; });
            --state->held;
            if (state->eio) {
              errno = EIO;
              return -1;
            }
          }
          return ::pread(fd, buf, n, offset);
        });
  }
  ~StalledDisk() {
    Open(eio());
    watchdog_.join();
    Seams().SetReadHook(nullptr);
  }
  // Lets the reads through (failing with EIO when `eio`).
  void Open(bool eio = false) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->eio = eio;
    state_->open = true;
    state_->cv.notify_all();
  }
  int Held() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->held;
  }
  bool WatchdogFired() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->watchdog_fired;
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false, eio = false, watchdog_fired = false;
    int held = 0;
  };
  bool eio() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->eio;
  }

  std::shared_ptr<State> state_;
  std::thread watchdog_;
};

constexpr off_t kWaveDataAt = 44;  // where WaveFile()'s samples begin

TEST_F(SdlMediaPlayerTest, CallsReturnWhileTheReaderIsHeldAndTheSoundComesWithTheData) {
  StalledDisk disk(kWaveDataAt);
  auto player = OpenPlayer("tone.wav");
  Notifications seen;
  seen.Attach(*player);
  ASSERT_TRUE(WaitFor([&] { return disk.Held() > 0; })) << "the reader reads ahead at once";
  player->Play();
  EXPECT_TRUE(player->IsPlaying());
  player->Stop();
  EXPECT_FALSE(player->IsPlaying());
  player->Play();
  player->Play();
  EXPECT_TRUE(player->IsPlaying());
  // Every call above came back while the read was held.
  EXPECT_EQ(disk.Held(), 1);
  EXPECT_FALSE(disk.WatchdogFired());
  DeliverQueued();
  EXPECT_EQ(seen.count, 1) << "the stop's notification";

  const std::int64_t before = LastFirstSoundNs();
  disk.Open();
  ASSERT_TRUE(WaitFor([&] { return seen.count == 2; }));
  EXPECT_GT(LastFirstSoundNs(), before) << "the sound came with the data";
  EXPECT_FALSE(player->IsPlaying());
}

TEST_F(SdlMediaPlayerTest, APlayerClosedOrDestroyedWhileItsReaderIsHeldLetsTheReaderGo) {
  const int readers = Seams().LiveReaders();
  for (const bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "destroyed" : "closed");
    StalledDisk disk(kWaveDataAt);
    auto player = OpenPlayer("tone.wav");
    player->Play();
    ASSERT_TRUE(WaitFor([&] { return disk.Held() > 0; }));
    if (destroy) {
      player.reset();
    } else {
      player->Close();
      EXPECT_FALSE(player->IsPlaying());
      EXPECT_THROW(player->Play(), MediaError);
    }
    EXPECT_FALSE(disk.WatchdogFired());
    EXPECT_EQ(disk.Held(), 1);
    disk.Open();
    // The engine joins the reader once its read returns.
    EXPECT_TRUE(WaitFor([&] { return Seams().LiveReaders() <= readers; }));
  }
}

TEST_F(SdlMediaPlayerTest, OpenGivesUpWaitingForASlowDiskAndTheFileDecidesLater) {
  dir.Write("text.wav", "not a sound, as the reader finds out late");
  struct Case {
    const char* name;
    bool eio;
    bool plays;
  };
  const Case cases[] = {
      {"tone.wav", false, true},
      {"text.wav", false, false},
      {"tone.wav", true, false},  // the header read fails with EIO
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.eio ? " EIO" : ""));
    auto player = OpenPlayer("tone.wav");  // the device is open
    StalledDisk disk(0);
    SetMediaOpenWaitMs(0);
    player->SetFileName(dir.File(c.name));
    player->Open();  // returns with the header still unread
    Notifications seen;
    seen.Attach(*player);
    player->Play();
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_FALSE(disk.WatchdogFired());
    const std::int64_t before = LastFirstSoundNs();
    disk.Open(c.eio);
    ASSERT_TRUE(WaitFor([&] { return seen.count + seen.errors == 1; }));
    EXPECT_FALSE(player->IsPlaying());
    if (c.plays) {
      EXPECT_EQ(seen.count, 1) << "an end";
      EXPECT_GT(LastFirstSoundNs(), before);
      player->Play();
      player->Stop();
    } else {
      // The play that could not be made failed; the next one says why at once.
      EXPECT_EQ(seen.errors, 1) << "a failure, not an end";
      EXPECT_THROW(player->Play(), MediaError);
    }
  }
}

// A play that loses its data fails: on_error says so, and no end comes that
// a handler looping on the end would play again at once. Played again, the
// file fails again (and is not played faster than a handler asks).
TEST_F(SdlMediaPlayerTest, AReadErrorOrAFileCutOrEmptiedWhilePlayingFailsThePlay) {
  dir.Write("long.wav", WaveFile(3000));
  {
    StalledDisk disk(kWaveDataAt + 65536);
    auto player = OpenPlayer("long.wav");
    Notifications seen;
    seen.Attach(*player);
    player->Play();
    ASSERT_TRUE(WaitFor([&] { return disk.Held() > 0; }));
    disk.Open(/*eio=*/true);
    ASSERT_TRUE(WaitFor([&] { return seen.errors == 1; }));
    EXPECT_EQ(seen.count, 0) << "a failure is no end";
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_NE(seen.why.find("long.wav"), std::string::npos) << seen.why;
  }
  struct Case {
    const char* what;
    qint64 size;  // what the file is cut to while it plays
  };
  const Case cases[] = {{"cut short", 1000}, {"emptied", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.Write("long.wav", WaveFile(3000));
    auto player = OpenPlayer("long.wav");
    Notifications seen;
    int plays = 1;
    seen.Attach(*player);
    // Loops on the end, as the alarm does.
    player->on_notify = [&] {
      ++seen.count;
      ++plays;
      player->Play();
    };
    player->Play();
    ASSERT_TRUE(QFile::resize(dir.File("long.wav"), c.size));
    ASSERT_TRUE(WaitFor([&] { return seen.errors == 1; })) << "fails well before 3 s of sound";
    EXPECT_FALSE(player->IsPlaying());
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(seen.count, 0);
    EXPECT_EQ(plays, 1) << "nothing loops on a failure";
    // Played again, the file as it is now fails again.
    player->Play();
    ASSERT_TRUE(WaitFor([&] { return seen.errors == 2; }));
    EXPECT_EQ(seen.count, 0);
  }
}

TEST_F(SdlMediaPlayerTest, AFileReplacedByAFolderBeforeOpenIsRefused) {
  ASSERT_TRUE(QFile::remove(dir.File("tone.wav")));
  ASSERT_TRUE(QDir(dir.Dir()).mkdir("tone.wav"));
  auto player = CreateSdlMediaPlayer();
  player->SetFileName(dir.File("tone.wav"));
  EXPECT_THROW(player->Open(), MediaError);
  EXPECT_THROW(player->Play(), MediaError);
}

TEST_F(SdlMediaPlayerTest, EightMebibytesOfNoteOnsOpenAndStopWithoutHanging) {
  // Note-ons with no time between them, in running status, up to the size
  // limit.
  QByteArray events = QByteArray::fromHex("00903c64");
  const QByteArray more = QByteArray::fromHex("003c64");
  const int room = (8 << 20) - 22 - events.size();
  events.append(more.repeated(room / more.size()));
  QByteArray file = QByteArray::fromHex("4d546864000000060000000101e0") + "MTrk";
  for (int shift : {24, 16, 8, 0}) file.append(static_cast<char>((events.size() >> shift) & 0xFF));
  file.append(events);
  ASSERT_LE(file.size(), 8 << 20);
  dir.Write("notes.mid", file);
  const int readers = Seams().LiveReaders();
  auto player = OpenPlayer("notes.mid");
  player->Play();
  EXPECT_TRUE(player->IsPlaying());
  player->Stop();
  player->Close();
  EXPECT_FALSE(player->IsPlaying());
  player.reset();
  EXPECT_TRUE(WaitFor([&] { return Seams().LiveReaders() <= readers; }, 60000));
}

// A device that cannot be opened is the play's failure, not the file's: the
// open succeeds, the play throws, and the next play tries the device again.
TEST_F(SdlMediaPlayerTest, AFailedDeviceFailsThatPlayAndIsTriedAgain) {
  SetAudioDeviceIdleCloseMs(50);
  auto player = OpenPlayer("tone.wav");
  ASSERT_TRUE(WaitFor([] { return !AudioDeviceIsOpen(); }));

  // Each ask waits for its answer, so that each of the two failures goes to
  // the ask the test means. With the program's short wait, a device thread
  // slower than the wait (a loaded machine; the held open here) answers the
  // open's ask after the open, the play takes that answer, and the second
  // failure goes to the play that should succeed.
  SetMediaOpenWaitMs(10000);
  Seams().FailDeviceOpens(2);
  Seams().HoldNextDeviceOpen(100);
  player->Open();  // the file is fine; the device is asked for and fails
  // The engine's thread is slow to finish with the play's failure: the play
  // after it, started at once, is not ended by that failure.
  Seams().HoldNextDeviceFailure(300);
  EXPECT_THROW(player->Play(), MediaError);
  EXPECT_FALSE(player->IsPlaying());
  EXPECT_FALSE(AudioDeviceIsOpen());
  Notifications seen;
  seen.Attach(*player);
  const std::int64_t before = LastFirstSoundNs();
  player->Play();
  EXPECT_TRUE(AudioDeviceIsOpen());
  ASSERT_TRUE(WaitFor([&] { return seen.count + seen.errors > 0; })) << "the play never ended";
  EXPECT_EQ(seen.count, 1) << "it played to its end";
  EXPECT_EQ(seen.errors, 0) << seen.why;
  EXPECT_GT(LastFirstSoundNs(), before);
}

// The sound server drops the open device while a play runs (it says the
// device is gone, or its callback stops coming): the device is closed and
// opened again, and the play goes on to its end.
TEST_F(SdlMediaPlayerTest, ADeviceLostWhilePlayingIsOpenedAgainAndThePlayGoesOn) {
  dir.Write("long.wav", WaveFile(1500));
  for (const bool stall : {false, true}) {
    SCOPED_TRACE(stall ? "callback stalled" : "device removed");
    auto player = OpenPlayer("long.wav");
    Notifications seen;
    seen.Attach(*player);
    player->Play();
    ASSERT_TRUE(AudioDeviceIsOpen());
    const int opens = AudioDeviceOpenCount();
    Seams().LoseDevice(stall);
    ASSERT_TRUE(WaitFor([&] { return AudioDeviceOpenCount() == opens + 1; }));
    EXPECT_TRUE(AudioDeviceIsOpen());
    ASSERT_TRUE(WaitFor([&] { return seen.count + seen.errors > 0; }));
    EXPECT_EQ(seen.count, 1) << "it played to its end";
    EXPECT_EQ(seen.errors, 0) << seen.why;
  }
}

// A sound server that takes the connection but never finishes the open: the
// play waiting for it fails after a bounded wait while the open goes on in
// the background; plays meanwhile fail at once; once the open finishes the
// device is used.
TEST_F(SdlMediaPlayerTest, AnOpenTheServerDoesNotFinishFailsThePlayAndIsUsedWhenItFinishes) {
  SetAudioDeviceIdleCloseMs(50);
  dir.Write("long.wav", WaveFile(1000));
  auto player = OpenPlayer("long.wav");
  ASSERT_TRUE(WaitFor([] { return !AudioDeviceIsOpen(); }));
  Notifications seen;
  seen.Attach(*player);
  SetAudioDeviceIdleCloseMs(3000);
  const int hold_ms = audio::kDeviceWaitMs + 2500;
  Seams().HoldNextDeviceOpen(hold_ms);
  QElapsedTimer held;
  held.start();
  SetMediaOpenWaitMs(20);  // the program's wait, shorter than the server's
  player->Play();          // returns while the open is held
  EXPECT_TRUE(player->IsPlaying());
  ASSERT_TRUE(WaitFor([&] { return seen.errors == 1; }, hold_ms - 500))
      << "given up before the server answers";
  EXPECT_FALSE(player->IsPlaying());
  EXPECT_EQ(seen.count, 0);
  EXPECT_LT(held.elapsed(), hold_ms);
  EXPECT_THROW(player->Play(), MediaError) << "the open is still held";
  ASSERT_TRUE(WaitFor([] { return AudioDeviceIsOpen(); }, hold_ms + 5000));
  player->Play();
  ASSERT_TRUE(WaitFor([&] { return seen.count == 1; }));
  EXPECT_EQ(seen.errors, 1);
}

// A play that starts after the idle close has looked for plays and before it
// has closed the device is told the device is not ready, and opens it again
// once it is closed: it plays to its end.
TEST_F(SdlMediaPlayerTest, APlayBetweenTheIdleClosesLookAndTheCloseOpensTheDeviceAgain) {
  auto player = OpenPlayer("tone.wav");
  Notifications seen;
  seen.Attach(*player);
  struct Gate {
    std::mutex mutex;
    std::condition_variable cv;
    bool reached = false, released = false;
  };
  auto gate = std::make_shared<Gate>();
  Seams().SetIdleCloseHook([gate] {
    std::unique_lock<std::mutex> lock(gate->mutex);
    if (gate->reached) return;  // the first close only
    gate->reached = true;
    gate->cv.wait_for(lock, std::chrono::seconds(10), [&] { return gate->released; });
  });
  SetAudioDeviceIdleCloseMs(0);
  player->Stop();  // idle now: the close begins
  ASSERT_TRUE(WaitFor([&] {
    std::lock_guard<std::mutex> lock(gate->mutex);
    return gate->reached;
  }));
  SetMediaOpenWaitMs(0);  // the close waits for this thread: no waiting here
  const int opens = AudioDeviceOpenCount();
  player->Play();
  {
    std::lock_guard<std::mutex> lock(gate->mutex);
    gate->released = true;
  }
  gate->cv.notify_all();
  ASSERT_TRUE(WaitFor([&] { return seen.count == 2; })) << "the stop's notification, then the end";
  EXPECT_EQ(seen.errors, 0);
  EXPECT_EQ(AudioDeviceOpenCount(), opens + 1) << "closed, and opened again for the play";
}

// Plays that start while the idle device closes are either seen by the close
// or open the device again: every one of them ends.
TEST_F(SdlMediaPlayerTest, PlaysBesideTheIdleCloseAllEnd) {
  dir.Write("blip.wav", WaveFile(20));
  auto player = OpenPlayer("blip.wav");
  Notifications seen;
  seen.Attach(*player);
  SetAudioDeviceIdleCloseMs(0);
  const int opens = AudioDeviceOpenCount();
  for (int i = 1; i <= 40; ++i) {
    player->Play();
    ASSERT_TRUE(WaitFor([&] { return seen.count + seen.errors == i; }, 3000)) << "play " << i;
  }
  EXPECT_EQ(seen.errors, 0);
  EXPECT_GT(AudioDeviceOpenCount(), opens) << "the device closed between the plays";
}

TEST_F(SdlMediaPlayerTest, AModuleThatCannotBeLoadedFailsThePlayOnly) {
  dir.Write("not-a-library.so", "text, not a shared library\n");
  struct Case {
    const char* name;
    QString path;
  };
  const Case cases[] = {
      {"missing", dir.File("missing.so")},
      {"not a library", dir.File("not-a-library.so")},
      {"a library without an engine", QStringLiteral("libm.so.6")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SoundModule module({c.path});
    auto player = CreateModuleMediaPlayer(module);
    player->SetFileName(dir.File("tone.wav"));
    player->PrepareFor(dir.File("tone.wav"));
    EXPECT_THROW(player->Open(), MediaError);
    EXPECT_THROW(player->Play(), MediaError);
    EXPECT_FALSE(player->IsPlaying());
    player->Stop();
    player->Close();
    EXPECT_EQ(module.Loaded(), nullptr);
  }
  // The program's own player is not touched.
  auto player = OpenPlayer("tone.wav");
  Notifications seen;
  seen.Attach(*player);
  player->Play();
  EXPECT_TRUE(WaitFor([&] { return seen.count == 1; }));
}

// A module that failed to load is not looked for again while its file stays
// as it was: every reschedule of an armed alarm asks for the sound stack
// ahead, and none of them starts a loader for nothing. A file that appears
// or changes is tried again, and a module that then loads is used.
TEST_F(SdlMediaPlayerTest, AModuleThatFailedIsLookedForAgainOnlyWhenItsFileChanges) {
  const QString path = dir.File("engine.so");
  SoundModule module({path});
  auto player = CreateModuleMediaPlayer(module);
  player->SetFileName(dir.File("tone.wav"));
  const auto tries = [&](int times) {
    for (int i = 0; i < times; ++i) {
      player->PrepareFor(dir.File("tone.wav"));
      module.WaitForLoad();
      EXPECT_THROW(player->Open(), MediaError);
    }
    return module.Attempts();
  };
  EXPECT_EQ(tries(3), 1) << "missing";
  dir.Write("engine.so", "text, not a shared library\n");
  EXPECT_EQ(tries(3), 2) << "a file that appeared";
  dir.Write("engine.so", "another text, still not a shared library\n");
  EXPECT_EQ(tries(3), 3) << "a file that changed";
  QFile::remove(path);
  ASSERT_TRUE(QFile::link(BuiltExeDir() + QStringLiteral("tickwell_audio.so"), path));
  player->PrepareFor(dir.File("tone.wav"));
  module.WaitForLoad();
  EXPECT_NE(module.Loaded(), nullptr) << "the module put in its place";
  EXPECT_NO_THROW(player->Open());
  EXPECT_EQ(module.Attempts(), 4);
  player->Close();
}

// Each of the module's entries, the program's engine and the tests' seams,
// answers only a caller of the boundary's version the module was built for.
TEST_F(SdlMediaPlayerTest, TheModuleAnswersOnlyItsOwnVersion) {
  Seams();
  void* handle =
      ::dlopen(QFile::encodeName(BuiltSoundModule()).constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  ASSERT_NE(handle, nullptr);
  using EngineEntry = audio::Engine* (*)(int);
  auto engine = reinterpret_cast<EngineEntry>(::dlsym(handle, "tickwell_audio_engine"));
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(engine(audio::kApiVersion), &SoundModule::Process().Engine());
  for (const int other : {audio::kApiVersion - 1, audio::kApiVersion + 1}) {
    SCOPED_TRACE(other);
    EXPECT_EQ(engine(other), nullptr);
    EXPECT_EQ(AskSoundSeams(BuiltSoundModule(), other), nullptr);
  }
  EXPECT_NE(AskSoundSeams(BuiltSoundModule(), audio::kApiVersion), nullptr);
  ::dlclose(handle);
}

TEST(FakeMediaPlayerTest, RecordsCallsAndQueuesNotificationsUntilDelivered) {
  FakeMediaPlayer player;
  int notified = 0;
  player.on_notify = [&] { ++notified; };
  player.SetFileName("/x/1#Alarm.wav");
  EXPECT_EQ(player.FileName(), "/x/1#Alarm.wav");
  EXPECT_THROW(player.Play(), MediaError);

  player.Open();
  player.Play();
  EXPECT_TRUE(player.IsPlaying());
  player.FinishPlay();
  EXPECT_FALSE(player.IsPlaying());
  player.FinishPlay();  // nothing was playing: no second end
  player.Play();
  player.Stop();
  player.Close();
  EXPECT_FALSE(player.open);
  EXPECT_EQ(notified, 0);
  EXPECT_EQ(player.pending, 3);

  EXPECT_EQ(player.DeliverNotifications(), 3);
  EXPECT_EQ(notified, 3);
  EXPECT_EQ(player.pending, 0);
  EXPECT_EQ(player.opens, 1);
  EXPECT_EQ(player.plays, 3);
  EXPECT_EQ(player.stops, 1);
  EXPECT_EQ(player.closes, 1);
}

TEST(FakeMediaPlayerTest, AFailedPlayReachesOnErrorInItsPlaceAmongTheEnds) {
  FakeMediaPlayer player;
  std::vector<std::string> seen;
  player.on_notify = [&] { seen.push_back("end"); };
  player.on_error = [&](const std::string& why) { seen.push_back(why); };
  player.Open();
  player.Play();
  player.FailPlay("lost");
  player.FailPlay("again");  // nothing plays: nothing to fail
  player.Play();
  player.FinishPlay();
  EXPECT_EQ(player.DeliverNotifications(), 2);
  EXPECT_EQ(seen, (std::vector<std::string>{"lost", "end"}));
  player.fail_play = true;
  EXPECT_THROW(player.Play(), MediaError);
  EXPECT_FALSE(player.playing);
  EXPECT_EQ(player.plays, 3);
}

TEST(FakeMediaPlayerTest, FailingOpenThrowsAndLeavesThePlayerClosed) {
  FakeMediaPlayer player;
  player.fail_open = true;
  EXPECT_THROW(player.Open(), MediaError);
  EXPECT_FALSE(player.open);
  EXPECT_EQ(player.opens, 1);
  EXPECT_THROW(player.Play(), MediaError);
  EXPECT_FALSE(player.IsPlaying());
}

TEST(FakeMediaPlayerTest, DeliveryRunsNotificationsQueuedByTheHandlersWithinABound) {
  FakeMediaPlayer player;
  player.Open();
  int loops = 0;
  // Loops the sound twice more, then stops.
  player.on_notify = [&] {
    if (++loops < 3) {
      player.Play();
      player.FinishPlay();
    }
  };
  player.Play();
  player.FinishPlay();
  EXPECT_EQ(player.DeliverNotifications(), 3);
  EXPECT_EQ(player.plays, 3);

  player.on_notify = [&] { player.Stop(); };
  player.Stop();
  EXPECT_EQ(player.DeliverNotifications(), FakeMediaPlayer::kMaxDeliveries);
}

}  // namespace
