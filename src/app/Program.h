#pragma once

#include <QString>
#include <memory>

#include "core/Services.h"

class ErrorHook;
class TForm1;
class TForm2;
class TForm_cdntimer;

// The program's error hook and windows, made in their order: the hook, the
// desktop button (it reads the settings and starts the alarm dispatcher),
// the clock window, the button's start-up. What the button does not need to
// show comes from CompleteStartup, once it shows: the countdown dialog, then
// the button's tray icon and its start-up message boxes. The hook goes last.
// The end of the desktop session closes the button as the exit command does.
class Program {
 public:
  Program(const Services& services, const QString& exe_dir);
  ~Program();
  void CompleteStartup();

  TForm1* form1() const { return form1_.get(); }
  TForm2* form2() const { return form2_.get(); }
  TForm_cdntimer* form_cdntimer() const { return form_cdntimer_.get(); }

 private:
  Clock& clock_;
  std::unique_ptr<ErrorHook> error_hook_;
  std::unique_ptr<TForm1> form1_;
  std::unique_ptr<TForm2> form2_;
  std::unique_ptr<TForm_cdntimer> form_cdntimer_;
};
