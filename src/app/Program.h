// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <memory>

#include "core/Services.h"

class ErrorHook;
class SleepKeeper;
class TForm1;
class TForm2;
class TForm_cdntimer;

// The program's error hook and windows, made in their order: the hook, the
// desktop button (it reads the settings and starts the alarm dispatcher),
// the clock window, the button's start-up. What the button does not need to
// show comes from CompleteStartup, once it shows: the clock's dial picture,
// the button's tray icon and its start-up message boxes. The countdown
// dialog, the one window with text that stays for the whole run, is made
// when the menu first opens it, so the fonts are not loaded while the
// program only idles. The hook goes last.
// The end of the desktop session closes the button as the exit command does.
class Program {
 public:
  Program(const Services& services, const QString& exe_dir);
  ~Program();
  void CompleteStartup();

  TForm1* form1() const { return form1_.get(); }
  TForm2* form2() const { return form2_.get(); }
  // The countdown dialog, null until it has been asked for.
  TForm_cdntimer* form_cdntimer() const { return form_cdntimer_.get(); }
  // The countdown dialog, made now if it has not been made yet.
  TForm_cdntimer* CountdownDialog();
  // The machine's wake-up for the next slot and the box after a sleep.
  SleepKeeper* sleep_keeper() const { return sleep_keeper_.get(); }

 private:
  Clock& clock_;
  Screens& screens_;
  std::unique_ptr<ErrorHook> error_hook_;
  std::unique_ptr<TForm1> form1_;
  std::unique_ptr<TForm2> form2_;
  std::unique_ptr<TForm_cdntimer> form_cdntimer_;
  std::unique_ptr<SleepKeeper> sleep_keeper_;
  bool started_ = false;  // CompleteStartup has run
};
