// SPDX-License-Identifier: GPL-3.0-or-later
// What an alarm's sound costs the user-interface thread: for a 10-minute
// MIDI file and a 10-minute wave file, the time Open() and Play() take on
// the calling thread (what the dispatcher's firing tick spends on sound) and
// the delay from that tick to the first audible sample, with the audio
// device closed beforehand as it is after an idle spell; plus the resident
// memory a playing 10-minute wave adds; the time the device stays open after
// the last play; and what the UI thread spends on a disk that holds every
// read of the file for 3 s (a sleeping USB disk, a stalled network share).
//   sound_bench [REPEATS]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <thread>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/MediaPlayer.h"
#include "platform/SoundModule.h"
#include "support/SoundSeams.h"

namespace {

// The benchmark sits in bench/ below the program and its sound engine.
QString ModulePath() { return QCoreApplication::applicationDirPath() + "/../tickwell_audio.so"; }

void Le(QByteArray& out, quint32 v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void Be32(QByteArray& out, quint32 v) {
  for (int s : {24, 16, 8, 0}) out.append(static_cast<char>((v >> s) & 0xFF));
}
void Vlq(QByteArray& out, quint32 v) {
  char bytes[5];
  int n = 0;
  bytes[n++] = static_cast<char>(v & 0x7F);
  while (v >>= 7) bytes[n++] = static_cast<char>(0x80 | (v & 0x7F));
  while (n) out.append(bytes[--n]);
}

// Ten minutes at 120 beats a minute: three-note chords on every eighth note
// on two instruments, and a drum beat.
QByteArray TenMinuteMidi() {
  QByteArray t;
  Vlq(t, 0);
  t.append(QByteArray::fromHex("c000"));  // piano
  Vlq(t, 0);
  t.append(QByteArray::fromHex("c130"));  // strings
  const int eighths = 10 * 60 * 4;
  for (int i = 0; i < eighths; ++i) {
    const int root = 48 + (i / 8 % 12);
    for (int k = 0; k < 3; ++k) {
      Vlq(t, 0);
      t.append(static_cast<char>(0x90 + (k == 2)));
      t.append(static_cast<char>(root + 4 * k));
      t.append(static_cast<char>(90));
    }
    Vlq(t, 0);
    t.append(QByteArray::fromHex("99246e"));  // kick
    Vlq(t, 240);
    for (int k = 0; k < 3; ++k) {
      Vlq(t, 0);
      t.append(static_cast<char>(0x80 + (k == 2)));
      t.append(static_cast<char>(root + 4 * k));
      t.append(static_cast<char>(64));
    }
    Vlq(t, 0);
    t.append(QByteArray::fromHex("892440"));
  }
  Vlq(t, 0);
  t.append(QByteArray::fromHex("ff2f00"));
  QByteArray out = QByteArray::fromHex("4d546864000000060000000101e0");
  out.append("MTrk");
  Be32(out, static_cast<quint32>(t.size()));
  return out + t;
}

void WriteTenMinuteWave(const QString& path) {
  const int rate = 44100, seconds = 600;
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  const quint32 bytes = static_cast<quint32>(rate) * seconds * 4;
  QByteArray h("RIFF");
  Le(h, 36 + bytes, 4);
  h.append("WAVEfmt ");
  Le(h, 16, 4);
  Le(h, 1, 2);
  Le(h, 2, 2);
  Le(h, rate, 4);
  Le(h, rate * 4, 4);
  Le(h, 4, 2);
  Le(h, 16, 2);
  h.append("data");
  Le(h, bytes, 4);
  f.write(h);
  QByteArray second;
  for (int i = 0; i < rate; ++i) {
    const qint16 v = static_cast<qint16>(8000 * std::sin(2 * M_PI * 440.0 * i / rate));
    Le(second, static_cast<quint16>(v), 2);
    Le(second, static_cast<quint16>(v), 2);
  }
  for (int s = 0; s < seconds; ++s) f.write(second);
}

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

double MsSince(std::int64_t t0) { return (NowNs() - t0) / 1e6; }

void Spin(int ms) {
  QElapsedTimer t;
  t.start();
  while (!t.hasExpired(ms)) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
}

// A line of /proc/self/status in KiB ("VmRSS", "VmHWM").
long StatusKiB(const char* key) {
  QFile f("/proc/self/status");
  f.open(QIODevice::ReadOnly);
  const QByteArray prefix = QByteArray(key) + ':';
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(prefix))
      return line.mid(prefix.size()).trimmed().split(' ').value(0).toLong();
  return 0;
}
long RssKiB() { return StatusKiB("VmRSS"); }

// The largest MIDI file taken, 8 MiB of note-ons without time between
// them: the peak memory its parse and play take.
void MeasureLargestMidi(const QString& path) {
  QByteArray events = QByteArray::fromHex("00903c64");
  const QByteArray more = QByteArray::fromHex("003c64");
  events.append(more.repeated(((8 << 20) - 30) / more.size()));
  QByteArray file = QByteArray::fromHex("4d546864000000060000000101e0") + "MTrk";
  Be32(file, static_cast<quint32>(events.size()));
  file.append(events);
  {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(file);
  }
  const long before = StatusKiB("VmHWM");
  auto player = CreateSdlMediaPlayer();
  player->SetFileName(path);
  const std::int64_t t0 = NowNs();
  player->Open();
  const double open_ms = MsSince(t0);
  player->Play();
  Spin(2000);
  player->Stop();
  player->Close();
  std::printf("8 MiB MIDI of note-ons: UI thread Open %.2f ms; peak resident memory %+ld KiB\n",
              open_ms, StatusKiB("VmHWM") - before);
}

struct Figures {
  std::vector<double> ui_ms, open_ms, first_sound_ms;
};

Figures Measure(const QString& path, int repeats) {
  Figures f;
  auto player = CreateSdlMediaPlayer();
  for (int i = 0; i < repeats; ++i) {
    // The device closes after an idle spell: every round starts without it.
    Spin(300);
    const std::int64_t t0 = NowNs();
    player->SetFileName(path);
    player->Open();
    const std::int64_t opened = NowNs();
    player->Play();
    const std::int64_t t1 = NowNs();
    f.open_ms.push_back((opened - t0) / 1e6);
    while (LastFirstSoundNs() < t0 && NowNs() - t0 < 5'000'000'000LL) QThread::usleep(200);
    const std::int64_t heard = LastFirstSoundNs();
    f.ui_ms.push_back((t1 - t0) / 1e6);
    f.first_sound_ms.push_back(heard >= t0 ? (heard - t0) / 1e6 : -1);
    player->Stop();
    player->Close();
  }
  return f;
}

void Print(const char* what, const std::vector<double>& v) {
  std::vector<double> s = v;
  std::sort(s.begin(), s.end());
  std::printf("  %-34s first %7.2f ms, median %7.2f ms, max %7.2f ms\n", what, v.front(),
              s[s.size() / 2], s.back());
}

// Every read of the file at or past `from` takes 3 s.
void SlowDisk(off_t from) {
  SoundSeams(ModulePath()).SetReadHook([from](int fd, void* buf, std::size_t n, off_t at) {
    if (at >= from) std::this_thread::sleep_for(std::chrono::seconds(3));
    return ::pread(fd, buf, n, at);
  });
}

// The UI thread's calls while the reader waits for the slow disk: the
// firing (Open + Play), IsPlaying, the stop of a press, and the close.
void MeasureSlowDisk(const QString& wave) {
  std::printf("slow disk (every read of the file takes 3 s), UI thread:\n");
  for (const bool header_too : {false, true}) {
    SlowDisk(header_too ? 0 : 44);
    auto player = CreateSdlMediaPlayer();
    player->SetFileName(wave);
    std::int64_t t0 = NowNs();
    player->Open();
    const double open_ms = MsSince(t0);
    t0 = NowNs();
    player->Play();
    const double play_ms = MsSince(t0);
    Spin(2000);  // the press comes 2 s into the ringing
    t0 = NowNs();
    const bool playing = player->IsPlaying();
    const double is_playing_ms = MsSince(t0);
    t0 = NowNs();
    player->Stop();
    const double stop_ms = MsSince(t0);
    t0 = NowNs();
    player->Close();
    const double close_ms = MsSince(t0);
    std::printf(
        "  %-22s Open %.3f ms, Play %.3f ms, IsPlaying %.3f ms (%s), Stop %.3f ms, Close %.3f ms\n",
        header_too ? "header read too:" : "sample reads:", open_ms, play_ms, is_playing_ms,
        playing ? "playing" : "not playing", stop_ms, close_ms);
  }
  SoundSeams(ModulePath()).SetReadHook(nullptr);
}

// From the stop of the last play to the device's close.
void MeasureIdleClose(const QString& wave) {
  SetAudioDeviceIdleCloseMs(3000);
  auto player = CreateSdlMediaPlayer();
  player->SetFileName(wave);
  player->Open();
  player->Play();
  Spin(200);
  player->Stop();
  const std::int64_t t0 = NowNs();
  while (AudioDeviceIsOpen() && NowNs() - t0 < 10'000'000'000LL) Spin(10);
  std::printf("device closed %.0f ms after the last play was stopped (setting: 3000 ms)\n",
              MsSince(t0));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  SetAudioModulePath(ModulePath());
  const int repeats = argc > 1 && argv[1][0] != '-' ? std::max(1, atoi(argv[1])) : 5;
  SetAudioDeviceIdleCloseMs(100);
  QTemporaryDir dir;
  const QString midi = dir.filePath("ten-minutes.mid");
  const QString wave = dir.filePath("ten-minutes.wav");
  {
    QFile f(midi);
    f.open(QIODevice::WriteOnly);
    f.write(TenMinuteMidi());
  }
  WriteTenMinuteWave(wave);
  std::printf(
      "10-minute MIDI %lld bytes, 10-minute wave %lld bytes; %d rounds each, device closed before "
      "each\n",
      static_cast<long long>(QFile(midi).size()), static_cast<long long>(QFile(wave).size()),
      repeats);
  // The sound engine module, loaded at the first sound (or ahead of it for
  // an armed alarm).
  const std::int64_t load_start = NowNs();
  SoundModule::Process().Engine();
  std::printf("loading the sound engine module (SDL, fluidsynth): %.2f ms\n", MsSince(load_start));
  // The MIDI first: its first round includes loading the sound font.
  const Figures m = Measure(midi, repeats);
  std::printf("MIDI (first round loads the sound font):\n");
  Print("UI thread, Open + Play", m.ui_ms);
  Print("  of which Open", m.open_ms);
  Print("firing to first audible sample", m.first_sound_ms);
  const Figures w = Measure(wave, repeats);
  std::printf("wave:\n");
  Print("UI thread, Open + Play", w.ui_ms);
  Print("  of which Open", w.open_ms);
  Print("firing to first audible sample", w.first_sound_ms);

  // Memory while the 10-minute wave plays for three seconds.
  auto player = CreateSdlMediaPlayer();
  const long before = RssKiB();
  player->SetFileName(wave);
  player->Open();
  player->Play();
  Spin(3000);
  const long during = RssKiB();
  player->Stop();
  std::printf("wave playing 3 s: resident memory %+ld KiB (%ld -> %ld KiB)\n", during - before,
              before, during);
  player.reset();
  MeasureIdleClose(wave);
  MeasureLargestMidi(dir.filePath("notes.mid"));
  MeasureSlowDisk(wave);
  return 0;
}
