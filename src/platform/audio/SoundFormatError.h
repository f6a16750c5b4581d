#pragma once

#include <stdexcept>

// A sound file this program cannot play: not a wave or MIDI file, cut short,
// or in a form it does not know. The player turns it into MediaError.
class SoundFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
