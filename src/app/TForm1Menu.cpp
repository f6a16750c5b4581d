// The menu commands that open dialogs: each creates its dialogs, shows the
// main one modally and releases them afterwards.
#include "app/TForm1.h"
#include "countdown/TForm_cdntimer.h"

// Alarm dialog: the alarm settings with the options dialog.
void TForm1::mnutimerClick() {
  // (the alarm dialog joins here)
}

// Countdown dialog: shown modally with an options dialog for slot 0. The
// dialog lives from start-up to exit and is only hidden when it closes (the
// dispatcher closes it when the countdown falls due).
void TForm1::mnu_cdntimerClick() {
  auto* dialog = qobject_cast<TForm_cdntimer*>(countdown_dialog_);
  if (!dialog) return;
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
