// The menu commands that open dialogs: each creates its dialogs, shows the
// main one modally and releases them afterwards.
#include <QDir>
#include <QFileInfo>

#include "app/HelpWindow.h"
#include "app/TForm1.h"
#include "platform/MessageService.h"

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
  // (the settings dialog joins here)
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
  // (the About box joins here)
}
