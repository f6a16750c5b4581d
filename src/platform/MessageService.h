#pragma once

#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <vector>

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
};

// The program is closing because it was told to end: the boxes asked for
// from now on are not shown, so that none holds the closing up.
void StopShowingMessageBoxes();

class QtMessageService : public MessageService {
 public:
  void ShowMessage(const QString& text) override;
  void ShowError(const QString& text) override;
  void ShowMessageAt(const QString& text, QPoint top_left) override;
  QString AskOpenFileName(const OpenFileRequest& request) override;
};

// Records every box and dialog; a file dialog answers with the next of the
// scripted answers (an empty string, a cancel, when none is left).
class RecordingMessageService : public MessageService {
 public:
  void ShowMessage(const QString& text) override { messages << text; }
  void ShowError(const QString& text) override { errors << text; }
  void ShowMessageAt(const QString& text, QPoint top_left) override {
    messages << text;
    message_positions.push_back(top_left);
  }
  QString AskOpenFileName(const OpenFileRequest& request) override {
    open_requests.push_back(request);
    return open_answers.isEmpty() ? QString() : open_answers.takeFirst();
  }
  QStringList messages;
  QStringList errors;
  std::vector<QPoint> message_positions;  // of the boxes shown at a place
  QList<OpenFileRequest> open_requests;
  QStringList open_answers;
};
