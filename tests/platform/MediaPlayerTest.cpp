#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <QtEndian>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "TestSupport.h"
#include "platform/Application.h"
#include "platform/MediaPlayer.h"

namespace {

void AppendLE(QByteArray& out, quint32 value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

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

// Counts a player's notifications and where they ran.
struct Notifications {
  int count = 0;
  bool off_ui_thread = false;
  bool while_playing = false;

  void Attach(MediaPlayer& player) {
    player.on_notify = [this, &player] {
      ++count;
      if (QThread::currentThread() != QCoreApplication::instance()->thread()) off_ui_thread = true;
      if (player.IsPlaying()) while_playing = true;
    };
  }
};

class SdlMediaPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.Write("tone.wav", WaveFile(150));
    dir.Write("note.mid", MidiFile());
  }

  std::unique_ptr<MediaPlayer> OpenPlayer(const QString& name) {
    auto player = CreateSdlMediaPlayer();
    player->SetFileName(dir.File(name));
    player->Open();
    return player;
  }

  ScratchDir dir;
};

TEST_F(SdlMediaPlayerTest, PlayReturnsAtOnceAndTheEndIsNotifiedOnTheUiThread) {
  auto player = OpenPlayer("tone.wav");
  EXPECT_EQ(player->FileName(), dir.File("tone.wav"));
  Notifications seen;
  seen.Attach(*player);
  EXPECT_FALSE(player->IsPlaying());

  QElapsedTimer elapsed;
  elapsed.start();
  player->Play();
  EXPECT_TRUE(player->IsPlaying());
  DeliverQueued();
  EXPECT_EQ(seen.count, 0);

  ASSERT_TRUE(WaitFor([&] { return seen.count > 0; }));
  // The tone lasts 150 ms, with or without a sound card.
  EXPECT_GE(elapsed.elapsed(), 100);
  EXPECT_EQ(seen.count, 1);
  EXPECT_FALSE(seen.off_ui_thread);
  EXPECT_FALSE(seen.while_playing);
  EXPECT_FALSE(player->IsPlaying());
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

TEST_F(SdlMediaPlayerTest, PlayingAgainFromTheNotificationLoopsUntilStopped) {
  auto player = OpenPlayer("tone.wav");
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
  ASSERT_TRUE(WaitFor([&] { return notifications == 5; }));
  DeliverQueued();
  EXPECT_EQ(plays, 3);
  EXPECT_EQ(ends, 3);
  EXPECT_EQ(notifications, 5);
  EXPECT_FALSE(player->IsPlaying());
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

TEST_F(SdlMediaPlayerTest, MidiFilePlaysAndEnds) {
  auto player = OpenPlayer("note.mid");
  Notifications seen;
  seen.Attach(*player);
  player->Play();
  EXPECT_TRUE(player->IsPlaying());
  ASSERT_TRUE(WaitFor([&] { return seen.count > 0; }, 10000));
  EXPECT_EQ(seen.count, 1);
  EXPECT_FALSE(player->IsPlaying());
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
