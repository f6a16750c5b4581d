#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QTimer>
#include <QWidget>
#include <cmath>
#include <memory>

#include "TestSupport.h"
#include "app/TForm1.h"
#include "core/Services.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/MediaPlayer.h"
#include "platform/WindowServices.h"
#include "support/FakeDesktop.h"
#include "support/RecordingMessageService.h"
#include "support/ScriptedRandom.h"

// A desktop button started in a scratch folder with a settable clock, a
// scripted generator, recorded message boxes, a fake desktop and fake media
// players. The clock window is stood in for by a plain window whose
// visibility the tests read.
class AppFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ws::OverrideScreenSize(QSize(1920, 1080));
    clock.Set(2026, 12, 15, 12, 0, 0);  // a Tuesday
  }
  void TearDown() override {
    if (form1) form1->on_closed = nullptr;
    form1.reset();
    clock_window.reset();
    SetExceptionHookForTests();
    ws::OverrideScreenSize(QSize());
  }

  // Copies the default pictures and sound that the build generated.
  void CopyDefaultFiles() {
    for (const char* name : {"ボタンSoucer.bmp", "ボタンsozai#2.bmp", "ボタンAlarm.bmp",
                             "文字盤Clock#1.bmp", "1#Alarm.wav"}) {
      const QString n = QString::fromUtf8(name);
      QFile::copy(BuiltExeDir() + n, dir.File(n));
    }
  }
  void WriteIni(const QByteArray& text) { dir.Write(QStringLiteral("tickwell.ini"), text); }
  QByteArray ReadIni() const { return dir.Read(QStringLiteral("tickwell.ini")); }

  Services MakeServices() {
    return Services{clock, random, messages, desktop, [this] {
                      auto p = std::make_unique<FakeMediaPlayer>();
                      player = p.get();
                      return std::unique_ptr<MediaPlayer>(std::move(p));
                    }};
  }

  TForm1& Start() {
    form1 = std::make_unique<TForm1>(MakeServices(), dir.Dir());
    clock_window = std::make_unique<QWidget>();
    form1->SetClockWindow(clock_window.get());
    // Tests tick the dispatcher by hand at the times they set.
    form1->Timer1->stop();
    return *form1;
  }

  // Sets the time of day, keeping today's date.
  void SetTime(int h, int m, int s, int ms = 0) {
    clock.Set(std::floor(clock.Now()) + EncodeTime(h, m, s, ms));
  }
  void Tick() { form1->Timer1Timer(); }

  static void SetExceptionHookForTests() { SetExceptionHook(nullptr); }

  ScratchDir dir;
  SettableClock clock;
  ScriptedRandom random;
  RecordingMessageService messages;
  FakeDesktop desktop;
  FakeMediaPlayer* player = nullptr;
  std::unique_ptr<TForm1> form1;
  std::unique_ptr<QWidget> clock_window;
};
