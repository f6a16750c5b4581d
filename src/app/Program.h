#pragma once

#include <QString>
#include <memory>

#include "core/Services.h"

class TForm1;
class TForm2;

// The program's windows, made in their order: the desktop button first (it
// reads the settings), then the clock window.
class Program {
 public:
  Program(const Services& services, const QString& exe_dir);
  ~Program();

  TForm1* form1() const { return form1_.get(); }
  TForm2* form2() const { return form2_.get(); }

 private:
  std::unique_ptr<TForm1> form1_;
  std::unique_ptr<TForm2> form2_;
};
