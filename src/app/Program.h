#pragma once

#include <QString>
#include <memory>

#include "core/Services.h"

class TForm1;
class TForm2;
class TForm_cdntimer;

// The program's windows, made in their order: the desktop button first (it
// reads the settings), then the clock window, then the countdown dialog. The
// end of the desktop session closes the button as the exit command does.
class Program {
 public:
  Program(const Services& services, const QString& exe_dir);
  ~Program();

  TForm1* form1() const { return form1_.get(); }
  TForm2* form2() const { return form2_.get(); }
  TForm_cdntimer* form_cdntimer() const { return form_cdntimer_.get(); }

 private:
  std::unique_ptr<TForm1> form1_;
  std::unique_ptr<TForm2> form2_;
  std::unique_ptr<TForm_cdntimer> form_cdntimer_;
};
