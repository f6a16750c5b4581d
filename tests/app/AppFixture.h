// SPDX-License-Identifier: GPL-3.0-or-later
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
#include "platform/MediaError.h"
#include "platform/MediaPlayer.h"
#include "platform/WakeTimer.h"
#include "platform/WindowServices.h"
#include "support/DataFiles.h"
#include "support/FakeDesktop.h"
#include "support/FakeMediaPlayer.h"
#include "support/ManualClockJumps.h"
#include "support/ManualWakeTimer.h"
#include "support/RecordingMessageService.h"
#include "support/ScriptedRandom.h"
#include "support/SettableClock.h"
#include "support/TestScreens.h"

// A desktop button started in a scratch folder with a settable clock, a
// scripted generator, recorded message boxes, a fake desktop and fake media
// players, with the program's error hook. The clock window is stood in for
// by a plain window whose visibility the tests read. The dispatcher sleeps
// on a wake-up timer that the tests fire by hand (Tick) at the times they
// set; what it was asked to wait is read from that timer. Jumps of the wall
// clock reach it when a test reports them (jumps->Jump()).
class AppFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    screens.SetSize(QSize(1920, 1080));
    clock.Set(2026, 12, 15, 12, 0, 0);  // a Tuesday
  }
  void TearDown() override {
    if (form1) form1->on_closed = nullptr;
    form1.reset();
    clock_window.reset();
    hook.reset();
  }

  // Copies the default pictures and sound that the build generated (not the
  // help page: the tests of the help menu copy it themselves).
  void CopyDefaultFiles() { CopyBuiltFiles(DataFileNames({datafile::kHelp}), dir.Dir()); }
  void WriteIni(const QByteArray& text) { dir.Write(QStringLiteral("tickwell.ini"), text); }
  QByteArray ReadIni() const { return dir.Read(QStringLiteral("tickwell.ini")); }

  // The dispatcher sleeps on a timer the tests run out by hand (the precise
  // Qt timer with real_wake_timer) and hears of the jumps they report.
  Services MakeServices() {
    Services services{clock, random, messages, desktop, screens, [this] {
                        auto p = std::make_unique<FakeMediaPlayer>();
                        player = p.get();
                        return std::unique_ptr<MediaPlayer>(std::move(p));
                      }};
    services.make_wake_timer = [this]() -> std::unique_ptr<WakeTimer> {
      if (real_wake_timer) return std::make_unique<QtWakeTimer>();
      auto timer = std::make_unique<ManualWakeTimer>();
      wake = timer.get();
      return timer;
    };
    services.make_clock_jumps = [this]() -> std::unique_ptr<ClockJumpSource> {
      auto clock_jumps = std::make_unique<ManualClockJumps>();
      jumps = clock_jumps.get();
      return clock_jumps;
    };
    return services;
  }

  // The program's start-up from the scratch folder (or from exe_dir): the
  // button with its dispatcher, the clock window, the button's start-up,
  // then its start-up boxes.
  TForm1& Start() { return StartIn(dir.Dir()); }
  TForm1& StartIn(const QString& exe_dir) {
    hook = std::make_unique<ErrorHook>(messages);
    form1 = std::make_unique<TForm1>(MakeServices(), exe_dir);
    clock_window = std::make_unique<QWidget>();
    form1->SetClockWindow(clock_window.get());
    form1->FormCreate();
    form1->CompleteStartup();
    return *form1;
  }
  AlarmDispatcher& D() const { return form1->Dispatcher(); }

  // Sets the time of day, keeping today's date.
  void SetTime(int h, int m, int s, int ms = 0) {
    clock.Set(std::floor(clock.Now()) + EncodeTime(h, m, s, ms));
  }
  // The dispatcher's wake-up timer runs out now.
  void Tick() { wake->Fire(); }

  ScratchDir dir;
  SettableClock clock;
  ScriptedRandom random;
  RecordingMessageService messages;
  FakeDesktop desktop;
  TestScreens screens;
  FakeMediaPlayer* player = nullptr;
  std::unique_ptr<ErrorHook> hook;
  std::unique_ptr<TForm1> form1;
  ManualWakeTimer* wake = nullptr;
  bool real_wake_timer = false;  // the next start sleeps on the precise Qt timer
  ManualClockJumps* jumps = nullptr;
  std::unique_ptr<QWidget> clock_window;
};
