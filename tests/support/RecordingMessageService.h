// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "platform/MessageService.h"

// Records every box and dialog; a file dialog answers with the next of the
// scripted answers (an empty string, a cancel, when none is left). A posted
// box is recorded at once; with hold_posted_boxes set it is also "shown" from
// the event loop as a real one would be: a nested event loop that runs until
// ClosePostedBoxes(). while_shown runs while a plain box "is open", for what
// happens under a box.
class RecordingMessageService : public MessageService {
 public:
  void ShowMessage(const QString& text) override {
    messages << text;
    if (while_shown) while_shown(text);
  }
  void ShowError(const QString& text) override { errors << text; }
  void ShowMessageAt(const QString& text, QPoint top_left) override {
    messages << text;
    message_positions.push_back(top_left);
  }
  QString AskOpenFileName(const OpenFileRequest& request) override {
    open_requests.push_back(request);
    return open_answers.isEmpty() ? QString() : open_answers.takeFirst();
  }
  void PostError(const QString& text) override;
  void ClosePostedBoxes();

  QStringList messages;
  QStringList errors;
  std::vector<QPoint> message_positions;  // of the boxes shown at a place
  QList<OpenFileRequest> open_requests;
  QStringList open_answers;
  std::function<void(const QString&)> while_shown;
  bool hold_posted_boxes = false;
  int posted_boxes_open = 0;  // held open right now
  int posted_boxes_shown = 0;

 private:
  bool close_posted_ = false;
};
