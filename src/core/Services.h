// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>

class Clock;
class Desktop;
class MachineWakeup;
class MediaPlayer;
class MessageService;
class Random;
class Screens;
class SleepSource;

// The outside world as the windows see it. The program passes the real
// objects; tests pass settable and recording ones.
struct Services {
  Clock& clock;
  Random& random;
  MessageService& messages;
  Desktop& desktop;
  Screens& screens;
  std::function<std::unique_ptr<MediaPlayer>()> make_player;
  // The machine's wake-up and the watch of its sleeps; without them the
  // machine is never woken and no sleep is told.
  std::function<std::unique_ptr<MachineWakeup>()> make_wakeup = nullptr;
  std::function<std::unique_ptr<SleepSource>()> make_sleep_source = nullptr;
};
