// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// What the dialogs may ask of the desktop button. The main window implements
// it; a dialog is given a reference and never sees the window's own class.
class ButtonHost {
 public:
  virtual ~ButtonHost() = default;

  // Directory of the executable, with its trailing separator.
  virtual const QString& ExeDir() const = 0;
  // The settings file in use: exe_dir + "tickwell.ini" while that folder is
  // writable, else the one under the user's configuration (Locations.h).
  virtual QString IniPath() const = 0;
  // The folder of the data files (pictures, sound), where file dialogs start.
  virtual QString DataDir() const { return ExeDir(); }

  // Re-applies size, regions and pictures from the shared state.
  virtual void BuildButton() = 0;
  // Draws the "T" mark on the centre picture while any slot is armed.
  virtual void DrawTimerMarks() = 0;
  // Loads the centre picture again from button_path when that file exists
  // (which clears the mark; callers draw it again after).
  virtual void ReloadCentrePicture() = 0;

  // The check mark of "常に最前面に表示".
  virtual bool OnFront() const = 0;
  // Top-most on or off, no move, no resize, no activation.
  virtual void SetTopMost(bool on) = 0;
  // Top-most exactly when "常に最前面に表示" is checked.
  virtual void ApplyTopMostRule() = 0;

  // A slot is ringing, and which (kept after the ringing ends).
  virtual bool Ringing() const = 0;
  virtual int RingingIndex() const = 0;

  // Tells the alarm dispatcher that which slots are armed, or their times,
  // have changed (the alarm dialog's OK, a countdown started, paused or
  // reset, the options dialog's OK), so it wakes at the right moment. The
  // dispatcher sleeps until the next slot falls due; without this call it
  // still notices the change, but only at the user's next input or its next
  // safety check (within a minute while anything is armed).
  virtual void AlarmsChanged() = 0;
};
