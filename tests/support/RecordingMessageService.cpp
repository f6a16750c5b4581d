// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/RecordingMessageService.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>

// Records a posted error and, with hold_posted_boxes set, queues a call that runs a nested event
// loop until ClosePostedBoxes() sets the flag its timer polls.
void RecordingMessageService::PostError(const QString& text) {
  errors << text;
  if (!hold_posted_boxes) return;
  // Cleared so that an earlier close does not end this box at once.
  close_posted_ = false;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [this] {
        ++posted_boxes_shown;
        ++posted_boxes_open;
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [this, &loop] {
          if (close_posted_) loop.quit();
        });
        poll.start(10);
        loop.exec();
        --posted_boxes_open;
      },
      Qt::QueuedConnection);
}

void RecordingMessageService::ClosePostedBoxes() { close_posted_ = true; }
