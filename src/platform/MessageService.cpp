#include "platform/MessageService.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QMetaObject>
#include <QTimer>

namespace {
void Show(QMessageBox::Icon icon, const QString& text) {
  QMessageBox box(icon, QApplication::applicationDisplayName(), text, QMessageBox::Ok);
  // A short text would make the box so narrow that the frame cuts its title.
  box.setStyleSheet(QStringLiteral("QLabel#qt_msgbox_label { min-width: 12em; }"));
  box.exec();
}
}  // namespace

void QtMessageService::ShowMessage(const QString& text) { Show(QMessageBox::NoIcon, text); }

void QtMessageService::ShowError(const QString& text) { Show(QMessageBox::Critical, text); }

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
