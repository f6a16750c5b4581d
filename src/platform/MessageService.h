// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <QString>
#include <utility>

// What a file-open dialog asks: its title, one filter in the toolkit's form
// ("wave,MIDIファイル (*.wav *.wave *.mid)"), the folder it starts in and the
// extension added to a name typed without one. The chosen file need not
// exist.
struct OpenFileRequest {
  QString title;
  QString filter;
  QString start_dir;
  QString default_suffix;
};

// Message boxes and file dialogs go through this object, so tests record
// them instead of blocking on a modal window.
class MessageService {
 public:
  virtual ~MessageService() = default;
  // A plain box with an OK button.
  virtual void ShowMessage(const QString& text) = 0;
  // A box with the error icon and an OK button.
  virtual void ShowError(const QString& text) = 0;
  // A plain box with an OK button whose top-left corner is at the given
  // screen position.
  virtual void ShowMessageAt(const QString& text, QPoint top_left) {
    (void)top_left;
    ShowMessage(text);
  }
  // The full path of the file the user chose, or an empty string when the
  // dialog was cancelled.
  virtual QString AskOpenFileName(const OpenFileRequest& request) = 0;
  // The same box, shown from the event loop once the running handler has
  // returned. The error hook uses it: a box opened inside a timer's handler
  // would hold that timer until it is closed, while a box opened from the
  // loop runs a nested loop in which every timer goes on.
  virtual void PostError(const QString& text);
};

// The program is closing because it was told to end: the boxes asked for
// from now on are not shown, so that none holds the closing up.
void StopShowingMessageBoxes();

// The real boxes and dialogs. Their caption is the program's title, kept
// apart from the toolkit's display name, which the X11 window system would
// append to the caption of every window.
class QtMessageService : public MessageService {
 public:
  explicit QtMessageService(QString title = {}) : title_(std::move(title)) {}
  void ShowMessage(const QString& text) override;
  void ShowError(const QString& text) override;
  void ShowMessageAt(const QString& text, QPoint top_left) override;
  QString AskOpenFileName(const OpenFileRequest& request) override;

 private:
  void Show(int icon, const QString& text, const QPoint* top_left);
  QString title_;
};
