// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>

class Clock;
class Desktop;
class MediaPlayer;
class MessageService;
class Random;
class Screens;

// The outside world as the windows see it. The program passes the real
// objects; tests pass settable and recording ones.
struct Services {
  Clock& clock;
  Random& random;
  MessageService& messages;
  Desktop& desktop;
  Screens& screens;
  std::function<std::unique_ptr<MediaPlayer>()> make_player;
};
