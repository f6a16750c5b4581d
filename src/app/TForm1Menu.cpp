// The menu commands that open dialogs: each creates its dialogs, shows the
// main one modally and releases them afterwards.
#include <memory>

#include "alarms/Tform_aop.h"
#include "app/TForm1.h"
#include "countdown/TForm_cdntimer.h"

// Alarm dialog: the alarm settings with the options dialog.
void TForm1::mnutimerClick() {
  // (the alarm dialog joins here)
}

// Countdown dialog: shown modally with an options dialog for slot 0. The
// dialog lives from start-up to exit and is only hidden when it closes (the
// dispatcher closes it when the countdown falls due); the options dialog is
// made for the time it shows and released after.
void TForm1::mnu_cdntimerClick() {
  auto* dialog = qobject_cast<TForm_cdntimer*>(countdown_dialog_);
  if (!dialog) return;
  // Making the options dialog replaces the application's error hook for the
  // rest of the run.
  const auto form_aop = std::make_unique<Tform_aop>(state_, services_, *this, this);
  Tform_aop* aop = form_aop.get();
  dialog->show_options = [aop](int slot, QPoint top_left) {
    aop->slot = slot;
    aop->move(top_left);
    aop->exec();
  };
  // The countdown dialog outlives the options dialog: it forgets it first.
  struct Forget {
    TForm_cdntimer* dialog;
    ~Forget() { dialog->show_options = nullptr; }
  } forget{dialog};
  dialog->exec();
}

// Settings dialog with the colour chooser.
void TForm1::mnusetteiClick() {
  // (the settings dialog joins here)
}

// Help window at the table of contents.
void TForm1::Readmetxt1Click() {
  // (the help window joins here)
}

// About box.
void TForm1::mnu_aboutClick() {
  // (the About box joins here)
}
