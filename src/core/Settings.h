// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstdint>

#include "platform/IniFile.h"

struct SharedState;

// tickwell.ini: one table of sections, keys, kinds and defaults (Settings.cpp)
// that the reader and every writer walk.

// The button's place and the always-on-top setting, which live in the main
// window rather than in the shared state. The start values are the defaults.
struct ButtonPlacement {
  std::int32_t top = 120;
  std::int32_t left = 360;
  bool onfront = true;
};

// The start-up read: every key in the start-up order, defaults for what is
// missing or unusable. exe_dir ends with a separator; default paths are the
// data files found from it (DataFilePath). First removes the temporary file a process killed while
// it saved may have left beside the settings file.
void LoadSettings(const QString& ini_path, const QString& exe_dir, SharedState& state,
                  ButtonPlacement& placement);

// The writers. Each writes exactly its keys, in its order, and replaces the
// file once, making its folder first when it is missing (MakeSettingsFolder);
// IniWriteError when the file cannot be written. A path that the
// file's encoding cannot hold (a CP932 file from Windows) ends the writer at
// that key with IniWriteError: the keys before it are saved, the rest not.
// The writers given the state also write what earlier writers could not
// save (state.unsaved, taken from the state as it is), and note their own
// part there when the file cannot be written: what the user set holds for
// the run, and reaches the file with the next write that succeeds.
// Shut-down: pos/top, pos/left, the onset of slots 1..6.
void WriteShutdown(const QString& ini_path, SharedState& state, std::int32_t top,
                   std::int32_t left);
// The always-on-top menu item: pos/onfront.
void WriteOnFront(const QString& ini_path, bool onfront);
// The settings dialog's OK: sizes, houhou, the colours, the pictures.
void WriteAppearance(const QString& ini_path, SharedState& state);
// The alarm options dialog's OK for one slot.
void WriteAlarmOptions(const QString& ini_path, SharedState& state, int slot);
// The alarm dialog's OK: onset, hh, mm of slots 1..6.
void WriteAlarmTimes(const QString& ini_path, SharedState& state);
// The countdown dialog's start: the chosen duration.
void WriteCountdownDuration(const QString& ini_path, SharedState& state, int hours, int minutes);
// The countdown dialog's read of its last duration (defaults 0 h 1 min).
void ReadCountdownDuration(const QString& ini_path, int* hours, int* minutes);

// Whether the file can hold a path chosen for a slot's sound (its key as
// written now reads back as the same path), and if not why.
IniValueFault CheckSoundPath(const QString& ini_path, const QString& path);

// Section of a slot: "timer" for slot 1, "timer0", "timer2" ... "timer6".
QString SlotSection(int slot);
