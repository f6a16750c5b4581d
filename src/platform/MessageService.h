#pragma once

#include <QString>
#include <QStringList>

// Message boxes go through this object, so tests record them instead of
// blocking on a modal box.
class MessageService {
 public:
  virtual ~MessageService() = default;
  // A plain box with an OK button.
  virtual void ShowMessage(const QString& text) = 0;
  // A box with the error icon and an OK button.
  virtual void ShowError(const QString& text) = 0;
};

// The program is closing because it was told to end: the boxes asked for
// from now on are not shown, so that none holds the closing up.
void StopShowingMessageBoxes();

class QtMessageService : public MessageService {
 public:
  void ShowMessage(const QString& text) override;
  void ShowError(const QString& text) override;
};

class RecordingMessageService : public MessageService {
 public:
  void ShowMessage(const QString& text) override { messages << text; }
  void ShowError(const QString& text) override { errors << text; }
  QStringList messages;
  QStringList errors;
};
