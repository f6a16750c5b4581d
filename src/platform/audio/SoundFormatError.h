// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>

// A sound file this program cannot play: not a wave or MIDI file, cut short,
// or in a form it does not know. The player turns it into MediaError.
class SoundFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A read of a sound file failed while it played (an I/O error, or a file cut
// short since it was opened): that play fails, and the next one starts over.
class SoundReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
