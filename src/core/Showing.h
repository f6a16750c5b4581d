// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a showing of the clock window shows besides the time: which face,
// an opening effect, the balls of a slot that fired while the clock was
// hidden, the settings dialog's preview of the countdown face.
struct Showing {
  bool show_effect = false;        // this showing plays an opening effect
  bool show_countdown = false;     // this showing shows the countdown face
  bool countdown_preview = false;  // the settings dialog previews the countdown face
  bool alarm_shown = false;        // a slot fired while the clock was hidden
};
