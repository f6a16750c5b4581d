// The menu commands that open dialogs: each creates its dialogs, shows the
// main one modally and releases them afterwards.
#include <QDir>
#include <QFileInfo>
#include <memory>

#include "app/HelpWindow.h"
#include "app/TForm1.h"
#include "face/TForm2.h"
#include "platform/MessageService.h"
#include "settings/TAboutBox.h"
#include "settings/TForm_color.h"
#include "settings/Tform_settei.h"

// Alarm dialog: the alarm settings with the options dialog.
void TForm1::mnutimerClick() {
  // (the alarm dialog joins here)
}

// Countdown dialog: shown modally with an options dialog for slot 0.
void TForm1::mnu_cdntimerClick() {
  // (the countdown dialog joins here)
}

// Settings dialog with the colour chooser.
void TForm1::mnusetteiClick() {
  state_.alarm_shown = false;
  // The button stays above the dialog and the clock preview while it is open.
  SetTopMost(true);
  if (clock_form_) {
    // The chooser is made first so that the dialog can hold it from its
    // creation; both go when the dialog has closed, the chooser first.
    auto color = std::make_unique<TForm_color>();
    auto settei =
        std::make_unique<Tform_settei>(state_, *this, *clock_form_, *color, services_.messages);
    settei->exec();
    color.reset();
    settei.reset();
  }
  ApplyTopMostRule();
}

// Help window at the table of contents.
void TForm1::Readmetxt1Click() {
  const QString path = exe_dir_ + QStringLiteral("tickwell.html");
  if (!QFileInfo::exists(path)) {
    services_.messages.ShowMessage(QStringLiteral("ヘルプファイルが見つかりません。\n") +
                                   QDir::toNativeSeparators(path));
    return;
  }
  if (!help_window) help_window = new HelpWindow;
  help_window->ShowContents(path);
}

// About box.
void TForm1::mnu_aboutClick() {
  TAboutBox about(exe_dir_);
  about.exec();
}
