// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>

class Clock;
class ClockJumpSource;
class Desktop;
class MachineWakeup;
class MediaPlayer;
class MessageService;
class Random;
class Screens;
class SleepSource;
class WakeTimer;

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
  // What the alarm dispatcher sleeps on and how it hears of the wall clock's
  // jumps; without them the precise Qt timer and the system's watch.
  std::function<std::unique_ptr<WakeTimer>()> make_wake_timer = nullptr;
  std::function<std::unique_ptr<ClockJumpSource>()> make_clock_jumps = nullptr;
};
