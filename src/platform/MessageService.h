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
  // The same box, shown from the event loop once the running handler has
  // returned. The error hook uses it: a box opened inside a timer's handler
  // would hold that timer until it is closed, while a box opened from the
  // loop runs a nested loop in which every timer goes on.
  virtual void PostError(const QString& text);
};

class QtMessageService : public MessageService {
 public:
  void ShowMessage(const QString& text) override;
  void ShowError(const QString& text) override;
};

// Records the boxes asked for. A posted box is recorded at once; with
// hold_posted_boxes set it is also "shown" from the event loop as a real one
// would be: a nested event loop that runs until ClosePostedBoxes().
class RecordingMessageService : public MessageService {
 public:
  void ShowMessage(const QString& text) override { messages << text; }
  void ShowError(const QString& text) override { errors << text; }
  void PostError(const QString& text) override;
  void ClosePostedBoxes();
  QStringList messages;
  QStringList errors;
  bool hold_posted_boxes = false;
  int posted_boxes_open = 0;  // held open right now
  int posted_boxes_shown = 0;

 private:
  bool close_posted_ = false;
};
