// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "MidiFiles.h"
#include "TestSupport.h"
#include "platform/MediaPlayer.h"
#include "platform/SoundModule.h"

// What the sound engine hands the device, read back sample by sample: SDL's
// "disk" driver writes every buffer the engine's callback fills to a file,
// at the pace of a real sound card. The sounds are 16-bit waves at the
// engine's own rate, so each sample reaches the device unchanged but for the
// scale (s / 32768) and a mono sound is copied to both channels.

namespace {

constexpr int kRate = 44100;

// A 16-bit PCM wave at kRate of `channels` interleaved channels.
QByteArray Wave16(int channels, const std::vector<std::int16_t>& samples) {
  QByteArray data;
  for (std::int16_t s : samples) AppendLE(data, static_cast<std::uint16_t>(s), 2);
  QByteArray out("RIFF");
  AppendLE(out, 36 + static_cast<std::uint32_t>(data.size()), 4);
  out.append("WAVEfmt ");
  AppendLE(out, 16, 4);
  AppendLE(out, 1, 2);  // PCM
  AppendLE(out, static_cast<std::uint32_t>(channels), 2);
  AppendLE(out, kRate, 4);
  AppendLE(out, static_cast<std::uint32_t>(kRate * 2 * channels), 4);
  AppendLE(out, static_cast<std::uint32_t>(2 * channels), 2);
  AppendLE(out, 16, 2);
  out.append("data");
  AppendLE(out, static_cast<std::uint32_t>(data.size()), 4);
  return out + data;
}

// A float wave (32 or 64 bits a sample) at `rate` of one channel.
QByteArray FloatWave(int bits, int rate, const std::vector<double>& samples) {
  QByteArray data;
  for (double s : samples) {
    if (bits == 32) {
      const float f = static_cast<float>(s);
      data.append(reinterpret_cast<const char*>(&f), sizeof f);
    } else {
      data.append(reinterpret_cast<const char*>(&s), sizeof s);
    }
  }
  QByteArray out("RIFF");
  AppendLE(out, 36 + static_cast<std::uint32_t>(data.size()), 4);
  out.append("WAVEfmt ");
  AppendLE(out, 16, 4);
  AppendLE(out, 3, 2);  // IEEE float
  AppendLE(out, 1, 2);
  AppendLE(out, static_cast<std::uint32_t>(rate), 4);
  AppendLE(out, static_cast<std::uint32_t>(rate * bits / 8), 4);
  AppendLE(out, static_cast<std::uint32_t>(bits / 8), 2);
  AppendLE(out, static_cast<std::uint32_t>(bits), 2);
  out.append("data");
  AppendLE(out, static_cast<std::uint32_t>(data.size()), 4);
  return out + data;
}

// A device sample back on the 16-bit scale of the files.
int On16BitScale(float sample) { return static_cast<int>(std::lround(sample * 32768.0f)); }

// Where two sequences first differ, in words; empty when they are equal.
std::string FirstDifference(const std::vector<int>& seen, const std::vector<int>& expected) {
  for (std::size_t i = 0; i < seen.size() && i < expected.size(); ++i)
    if (seen[i] != expected[i])
      return "sample " + std::to_string(i) + " is " + std::to_string(seen[i]) + ", expected " +
             std::to_string(expected[i]);
  if (seen.size() != expected.size())
    return std::to_string(seen.size()) + " samples came out of " + std::to_string(expected.size());
  return {};
}

// Sets an environment variable for the life of the object.
class EnvSetting {
 public:
  EnvSetting(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~EnvSetting() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Closes the process's audio device (SDL chooses its driver when the device
// opens) and waits until it is closed.
bool CloseTheDevice() {
  SetAudioDeviceIdleCloseMs(10);
  SoundModule::Process().Engine().NoteIdle();
  const bool closed = QTest::qWaitFor([] { return !AudioDeviceIsOpen(); }, 10000);
  SetAudioDeviceIdleCloseMs(3000);
  return closed;
}

// Plays sounds through the real engine into a file instead of a sound card.
class MixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CloseTheDevice()) << "a device left open by an earlier test";
    driver_.emplace("SDL_AUDIODRIVER", "disk");
    file_.emplace("SDL_DISKAUDIOFILE", QFile::encodeName(dir.File("device.raw")).toStdString());
  }
  void TearDown() override {
    // The next device opens with the driver the tests run with.
    EXPECT_TRUE(CloseTheDevice());
    file_.reset();
    driver_.reset();
  }

  // Opens and plays every file at once (one player each) and waits for all
  // the plays to end.
  void PlayTogether(const QStringList& names) {
    std::vector<std::unique_ptr<MediaPlayer>> players;
    int ended = 0;
    for (const QString& name : names) {
      players.push_back(CreateSdlMediaPlayer());
      players.back()->SetFileName(dir.File(name));
      players.back()->on_notify = [&ended] { ++ended; };
      ASSERT_NO_THROW(players.back()->Open()) << name.toStdString();
    }
    for (auto& player : players) player->Play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended == static_cast<int>(players.size()); }, 20000))
        << "every play ends";
  }

  // The frames the device was given, left and right, on the 16-bit scale;
  // read once the device has closed and its file is complete.
  std::vector<std::pair<int, int>> DeviceFrames() {
    EXPECT_TRUE(CloseTheDevice());
    const QByteArray raw = dir.Read("device.raw");
    std::vector<std::pair<int, int>> frames(static_cast<std::size_t>(raw.size()) /
                                            (2 * sizeof(float)));
    for (std::size_t i = 0; i < frames.size(); ++i) {
      float lr[2];
      std::memcpy(lr, raw.constData() + i * sizeof lr, sizeof lr);
      frames[i] = {On16BitScale(lr[0]), On16BitScale(lr[1])};
    }
    return frames;
  }

  ScratchDir dir;

 private:
  std::optional<EnvSetting> driver_, file_;
};

// Two square tones of different pitch and loudness played by two players at
// once. Each level of the device's output tells which parts of which tone
// made it (a tone alone, or the two added), so the test reads each tone back
// from the mixture, wherever each play started and whatever silence a late
// block put in between.
TEST_F(MixerTest, TwoSoundsPlayingAtOnceComeOutAsTheirSum) {
  const int frames = kRate * 3 / 10;  // 300 ms each
  std::vector<std::int16_t> low(frames), high(frames);
  for (int i = 0; i < frames; ++i) {
    low[i] = static_cast<std::int16_t>((i / 50) % 2 ? -8192 : 8192);   // 441 Hz
    high[i] = static_cast<std::int16_t>((i / 40) % 2 ? -2048 : 2048);  // 551.25 Hz
  }
  dir.Write("low.wav", Wave16(1, low));
  dir.Write("high.wav", Wave16(1, high));

  PlayTogether({"low.wav", "high.wav"});
  const auto out = DeviceFrames();
  ASSERT_FALSE(HasFailure());

  std::vector<int> low_seen, high_seen;
  int together = 0, unexplained = 0, unequal_channels = 0;
  for (const auto& [left, right] : out) {
    if (left != right) ++unequal_channels;
    bool explained = false;
    for (int a : {0, 8192, -8192}) {
      for (int b : {0, 2048, -2048}) {
        if (left != a + b) continue;
        explained = true;
        if (a != 0) low_seen.push_back(a);
        if (b != 0) high_seen.push_back(b);
        if (a != 0 && b != 0) ++together;
      }
    }
    if (!explained) ++unexplained;
  }
  EXPECT_EQ(unexplained, 0) << "samples that are neither silence, one tone, nor the sum of both";
  EXPECT_EQ(unequal_channels, 0) << "a mono sound plays on both channels";
  EXPECT_EQ(FirstDifference(low_seen, {low.begin(), low.end()}), "") << "the low tone";
  EXPECT_EQ(FirstDifference(high_seen, {high.begin(), high.end()}), "") << "the high tone";
  // Started together, they sound together nearly all the time.
  EXPECT_GT(together, frames / 2);
}

// A float wave may hold what is no number, infinities, or values far beyond
// full scale (a damaged file): those play as silence and full scale, and
// nothing but numbers within full scale reaches the device, also where the
// sound is converted to the device's rate (whose filter would spread an
// infinity over its neighbours and make them no numbers).
TEST_F(MixerTest, FloatSamplesThatAreNoNumbersOrBeyondFullScalePlayAsSilenceOrFullScale) {
  const double nan = std::nan("");
  const double inf = HUGE_VAL;
  struct Case {
    const char* name;
    int bits, rate;
    double huge;  // beyond full scale, and within the sample's own range
    // The samples that are not silence, where the rate is the engine's.
    std::optional<std::vector<int>> levels;
  };
  const std::vector<int> levels{16384, 8192, -4096, 32768, -24576, 32768, -32768};
  const Case cases[] = {
      {"f32.wav", 32, kRate, 3e38, levels},
      {"f64.wav", 64, kRate, 1e300, levels},
      {"f32-slow.wav", 32, kRate / 2, 3e38, std::nullopt},
      {"f64-slow.wav", 64, kRate / 2, 1e300, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> samples{0.5, nan, 0.25, inf, -0.125, -inf, 1.0, -0.75, c.huge, -c.huge};
    // Long enough for the converter's filter to reach past the bad samples.
    samples.insert(samples.end(), 64, 0.0);
    dir.Write(c.name, FloatWave(c.bits, c.rate, samples));
    PlayTogether({c.name});
    EXPECT_TRUE(CloseTheDevice());
    const QByteArray raw = dir.Read("device.raw");
    std::vector<float> device(static_cast<std::size_t>(raw.size()) / sizeof(float));
    std::memcpy(device.data(), raw.constData(), device.size() * sizeof(float));
    int not_numbers = 0, beyond = 0;
    std::vector<int> seen;
    for (std::size_t i = 0; i < device.size(); i += 2) {
      for (float f : {device[i], device[i + 1]}) {
        not_numbers += !std::isfinite(f);
        beyond += std::isfinite(f) && std::fabs(f) > 1.0f;
      }
      if (std::isfinite(device[i]) && device[i] != 0) seen.push_back(On16BitScale(device[i]));
    }
    EXPECT_EQ(not_numbers, 0);
    EXPECT_EQ(beyond, 0);
    EXPECT_FALSE(seen.empty()) << "the sound plays";
    if (c.levels) EXPECT_EQ(FirstDifference(seen, *c.levels), "");
  }
}

// A ramp whose samples count up (left) and down (right), about twice as long
// as the ring of blocks between the file's reader and the audio callback, so
// the reader refills blocks while the callback plays the others. Every
// sample comes out once, in order; late blocks may only put silence in
// between.
TEST_F(MixerTest, ALongSoundComesOutWholeAndInOrderAcrossTheBlockRing) {
  const int frames = 32767;  // 0.74 s, 32 blocks of the ring's 1024 frames
  std::vector<std::int16_t> ramp;
  std::vector<int> up, down;
  for (int i = 1; i <= frames; ++i) {
    ramp.push_back(static_cast<std::int16_t>(i));
    ramp.push_back(static_cast<std::int16_t>(-i));
    up.push_back(i);
    down.push_back(-i);
  }
  dir.Write("ramp.wav", Wave16(2, ramp));

  PlayTogether({"ramp.wav"});
  const auto out = DeviceFrames();
  ASSERT_FALSE(HasFailure());

  std::vector<int> left_seen, right_seen;
  for (const auto& [left, right] : out) {
    if (left != 0) left_seen.push_back(left);
    if (right != 0) right_seen.push_back(right);
  }
  EXPECT_EQ(FirstDifference(left_seen, up), "") << "the left channel";
  EXPECT_EQ(FirstDifference(right_seen, down), "") << "the right channel";
}

// A MIDI file whose last track ends with a note or a pedal still held is let
// go there: what the device is given sounds from the first note to the
// file's end and then dies away by itself (its last 50 ms are faint, not a
// held note cut short), 2 s after the end at most. Audible frames are
// counted (a late block only puts silence in between).
TEST_F(MixerTest, AMidiFileSoundsUntilItsLastTrackEndsAndItsReleaseAtMost2sMore) {
  for (const MidiEnd& c : MidiEnds()) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(CloseTheDevice());
    QFile::remove(dir.File("device.raw"));
    dir.Write("end.mid", c.file);
    PlayTogether({"end.mid"});
    ASSERT_TRUE(CloseTheDevice());
    const QByteArray raw = dir.Read("device.raw");
    std::vector<float> audible;  // the louder channel of each audible frame
    for (qsizetype at = 0; at + 2 * static_cast<qsizetype>(sizeof(float)) <= raw.size();
         at += 2 * sizeof(float)) {
      float lr[2];
      std::memcpy(lr, raw.constData() + at, sizeof lr);
      if (lr[0] != 0.0f || lr[1] != 0.0f)
        audible.push_back(std::max(std::fabs(lr[0]), std::fabs(lr[1])));
    }
    const long long file_end = static_cast<long long>(c.ends_ms) * kRate / 1000;
    const auto count = static_cast<long long>(audible.size());
    EXPECT_GE(count, file_end - kRate / 10) << "the held note sounds to the end";
    EXPECT_LE(count, file_end + 2 * kRate) << "and its release no more than 2 s after";
    const long long last = kRate / 20;
    ASSERT_GT(count, 2 * last);
    const float loudest = *std::max_element(audible.begin(), audible.end() - last);
    const float at_the_end = *std::max_element(audible.end() - last, audible.end());
    EXPECT_LT(at_the_end, loudest / 10) << "the release died away by itself";
  }
}

}  // namespace
