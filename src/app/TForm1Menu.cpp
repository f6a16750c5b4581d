// SPDX-License-Identifier: GPL-3.0-or-later
// The menu commands that open dialogs: each creates its dialogs, shows the
// main one modally and releases them afterwards.
#include <QDir>
#include <QFileInfo>
#include <memory>

#include "alarms/TForm3.h"
#include "alarms/Tform_aop.h"
#include "app/HelpWindow.h"
#include "app/TForm1.h"
#include "core/Locations.h"
#include "countdown/TForm_cdntimer.h"
#include "face/TForm2.h"
#include "platform/MessageService.h"
#include "settings/TAboutBox.h"
#include "settings/TForm_color.h"
#include "settings/Tform_settei.h"

// Alarm dialog: the alarm settings with the options dialog that its panels
// open. The dispatcher's timer goes on ticking under the modal dialogs, so
// alarms ring and the button blinks meanwhile.
void TForm1::mnutimerClick() {
  // From the first options dialog on, the error hook reports every error.
  auto form_aop = std::make_unique<Tform_aop>(state_, services_, *this);
  auto form3 = std::make_unique<TForm3>(state_, services_, *this, *form_aop);
  form3->exec();
  form_aop.reset();
  form3.reset();
}

// Countdown dialog: shown modally with an options dialog for slot 0. The
// dialog lives from its first showing to exit and is only hidden when it
// closes (the dispatcher closes it when the countdown falls due); the options
// dialog is made for the time it shows and released after.
void TForm1::mnu_cdntimerClick() {
  if (!countdown_dialog_ && make_countdown_dialog_) countdown_dialog_ = make_countdown_dialog_();
  auto* dialog = qobject_cast<TForm_cdntimer*>(countdown_dialog_);
  if (!dialog) return;
  // From the first options dialog on, the error hook reports every error.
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
  state_.showing.alarm_shown = false;
  // The button stays above the dialog and the clock preview while it is open.
  SetTopMost(true);
  if (clock_form_) {
    // The chooser is made first so that the dialog can hold it from its
    // creation; both go when the dialog has closed, the chooser first.
    auto color = std::make_unique<TForm_color>(services_.screens);
    auto settei =
        std::make_unique<Tform_settei>(state_, *this, *clock_form_, *color, services_.messages,
                                       services_.screens);
    settei->exec();
    color.reset();
    settei.reset();
  }
  ApplyTopMostRule();
}

// Help window at the table of contents.
void TForm1::Readmetxt1Click() {
  const QString path = DataFilePath(exe_dir_, QString::fromUtf8(datafile::kHelp));
  if (!QFileInfo::exists(path)) {
    services_.messages.ShowMessage(QStringLiteral("ヘルプファイルが見つかりません。\n") +
                                   QDir::toNativeSeparators(path));
    return;
  }
  if (!help_window) help_window = new HelpWindow(services_.screens);
  help_window->ShowContents(path);
}

// About box.
void TForm1::mnu_aboutClick() {
  // The box links to the help page where it was found.
  TAboutBox about(QFileInfo(DataFilePath(exe_dir_, QString::fromUtf8(datafile::kHelp))).path() +
                      u'/',
                  services_.screens);
  about.exec();
}
