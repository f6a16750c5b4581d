// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "core/Showing.h"
#include "platform/Clock.h"
#include "platform/Color.h"

// The start values below are the defaults of tickwell.ini: the reader gives a
// missing or unusable key the value a newly made record holds (Settings.cpp),
// so each default is written here and nowhere else. Default picture and sound
// paths are the data files found at start-up (core/Locations.h).

// One alarm slot. Slot 0 is the countdown timer, slots 1..6 the daily alarms.
struct Talarm {
  bool onset = false;      // armed
  TDateTime time = 0;      // slots 1..6: time of day; slot 0: end of the countdown
  bool one = true;         // ring once: a stop disarms the slot
  bool sound = true;       // play wavepath when the slot fires
  bool showclock = true;   // open the clock window when the slot fires
  bool limit = false;      // stop by itself
  std::int32_t times = 5;  // seconds after time at which it stops by itself
  QString wavepath;        // full path of the wave or MIDI file
};

// The values of `houhou`: how a press chooses between the clock and the
// countdown face while a countdown runs.
enum : std::int16_t {
  kHouhouShift = 1,         // the countdown while SHIFT is held
  kHouhouQuickRepress = 2,  // the countdown on a press within 3 s of the last release
  kHouhouReverse = 3,       // the countdown, but the clock on such a quick press
};

// The clock's look as the settings dialog previews it while it is open: the
// record it copies when it opens and puts back when it is cancelled.
struct ClockAppearance {
  std::int32_t tokei_size = 200;  // clock radius in pixels
  TColor color_hh = clFuchsia;
  TColor color_mm = clAqua;
  TColor color_ss = clOlive;
  TColor color_jiku = 0x00FFA032;
  TColor color_ban = 0x00CBFFEC;
  TColor color_waku_out = clNavy;
  TColor color_waku_in = clRed;
  TColor color_memori = clSilver;
  TColor color_tmark = clPurple;  // the "T" mark on the button
  std::int32_t facepic = 0;       // 0 drawn dial, 1 dial picture
  QString facepath;               // dial picture
};

// What the user set during this run that the settings file has not taken:
// it could not be written when the user confirmed it. The choice holds for
// the run all the same, and the next write of the file that succeeds takes
// these keys along (from the state as it is then), so the file ends up
// with everything the user set.
struct UnsavedSettings {
  bool alarm_times = false;             // onset, hh and mm of slots 1..6
  std::array<bool, 7> alarm_options{};  // one, sound, wavepath, limit, times, showclock of a slot
  bool appearance = false;              // the settings dialog's keys
  std::optional<std::pair<int, int>> countdown_duration;  // hours and minutes of the last start
};

// Everything the windows share. The main window owns the one instance; every
// other window is given a reference to it.
struct SharedState : ClockAppearance {
  // Persisted (tickwell.ini), besides the clock's look.
  QString daiza_path;                    // pedestal picture
  QString button_path;                   // centre picture
  QString alarm_path;                    // centre picture while an alarm blinks
  std::int32_t button_size = 45;         // button diameter in pixels
  TColor color_cdss = clSkyBlue;         // countdown face: seconds
  TColor color_cdmm = clFuchsia;         // countdown face: minutes
  TColor color_cdhh = clNavy;            // countdown face: hours
  TColor color_cdbk = clWhite;           // countdown face: background
  TColor color_cdsp = clGray;            // countdown face: separators
  std::int16_t houhou = kHouhouReverse;  // how a press chooses the countdown face, 1..3
  std::array<Talarm, 7> alarms;
  UnsavedSettings unsaved;  // what the file could not take yet

  // What the clock window shows (not saved).
  Showing showing;
};
