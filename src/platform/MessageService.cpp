#include "platform/MessageService.h"

#include <QApplication>
#include <QMessageBox>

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
