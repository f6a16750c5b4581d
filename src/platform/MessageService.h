#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>
#include <vector>

// Message boxes go through this object, so tests record them instead of
// blocking on a modal box.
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
  // The file open dialog: title, filter in the toolkit's form
  // ("ビットマップ (*.bmp)"), the folder it starts in. The chosen path, or
  // empty when the user cancelled.
  virtual QString AskOpenFile(const QString& title, const QString& filter,
                              const QString& start_dir) = 0;
};

// The program is closing because it was told to end: the boxes asked for
// from now on are not shown, so that none holds the closing up.
void StopShowingMessageBoxes();

class QtMessageService : public MessageService {
 public:
  void ShowMessage(const QString& text) override;
  void ShowError(const QString& text) override;
  void ShowMessageAt(const QString& text, QPoint top_left) override;
  QString AskOpenFile(const QString& title, const QString& filter,
                      const QString& start_dir) override;
};

class RecordingMessageService : public MessageService {
 public:
  void ShowMessage(const QString& text) override { messages << text; }
  void ShowError(const QString& text) override { errors << text; }
  void ShowMessageAt(const QString& text, QPoint top_left) override {
    messages << text;
    message_positions.push_back(top_left);
  }
  // Answers the open dialogs from open_file_answers in turn (empty: the
  // user cancelled), and records what each dialog was asked.
  QString AskOpenFile(const QString& title, const QString& filter,
                      const QString& start_dir) override {
    open_file_requests.push_back({title, filter, start_dir});
    return open_file_answers.isEmpty() ? QString() : open_file_answers.takeFirst();
  }
  QStringList messages;
  QStringList errors;
  std::vector<QPoint> message_positions;  // of the boxes shown at a place
  struct OpenFileRequest {
    QString title, filter, start_dir;
  };
  std::vector<OpenFileRequest> open_file_requests;
  QStringList open_file_answers;
};
