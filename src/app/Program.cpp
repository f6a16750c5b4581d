#include "app/Program.h"

#include "app/TForm1.h"
#include "face/TForm2.h"

Program::Program(const Services& services, const QString& exe_dir) {
  form1_ = std::make_unique<TForm1>(services, exe_dir);
  form2_ = std::make_unique<TForm2>(form1_->State(), services.clock, services.random);
  TForm1* f1 = form1_.get();
  form2_->apply_button_topmost_rule = [f1] { f1->ApplyTopMostRule(); };
  form1_->SetClockForm(form2_.get());
}

Program::~Program() {
  // The clock window reads the state that the main window owns.
  form2_.reset();
  form1_.reset();
}
