#include "platform/MessageService.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QMetaObject>
#include <QTimer>

void QtMessageService::ShowMessage(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text,
                  QMessageBox::Ok);
  box.exec();
}

void QtMessageService::ShowError(const QString& text) {
  QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), text,
                  QMessageBox::Ok);
  box.exec();
}

void MessageService::PostError(const QString& text) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  QMetaObject::invokeMethod(
      app, [this, text] { ShowError(text); }, Qt::QueuedConnection);
}

void RecordingMessageService::PostError(const QString& text) {
  errors << text;
  if (!hold_posted_boxes) return;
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
