#include "platform/MessageService.h"

#include <QApplication>
#include <QFileDialog>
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

void QtMessageService::ShowMessageAt(const QString& text, QPoint top_left) {
  QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text,
                  QMessageBox::Ok);
  box.move(top_left);
  box.exec();
}

QString QtMessageService::AskOpenFile(const QString& title, const QString& filter,
                                      const QString& start_dir) {
  return QFileDialog::getOpenFileName(QApplication::activeWindow(), title, start_dir, filter);
}
