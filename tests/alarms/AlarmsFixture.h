// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <QTest>
#include <memory>

#include "TestSupport.h"
#include "core/Services.h"
#include "core/SharedState.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/MediaError.h"
#include "platform/MediaPlayer.h"
#include "support/FakeButtonHost.h"
#include "support/FakeDesktop.h"
#include "support/FakeMediaPlayer.h"
#include "support/RecordingMessageService.h"
#include "support/ScriptedRandom.h"
#include "support/SettableClock.h"
#include "support/TestScreens.h"

// Shared state, a settable clock, recorded message boxes and fake players
// (or the real one, for files the media system must judge) in a scratch
// folder, and the program's error hook.
class AlarmsFixture : public ::testing::Test {
 protected:
  Services MakeServices(bool real_player = false) {
    return Services{clock, random, messages, desktop, screens, [this, real_player] {
                      if (real_player) return CreateSdlMediaPlayer();
                      auto p = std::make_unique<FakeMediaPlayer>();
                      players.push_back(p.get());
                      return std::unique_ptr<MediaPlayer>(std::move(p));
                    }};
  }
  QByteArray ReadIni() const { return dir.Read(QStringLiteral("tickwell.ini")); }

  ScratchDir dir;
  SharedState state;
  SettableClock clock;
  ScriptedRandom random;
  RecordingMessageService messages;
  ErrorHook hook{messages};
  FakeDesktop desktop;
  TestScreens screens;
  FakeButtonHost host{dir.Dir()};
  std::vector<FakeMediaPlayer*> players;
};
