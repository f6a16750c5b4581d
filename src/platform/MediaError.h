// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>

// The media player's device error: a file it cannot open or play.
class MediaError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
