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

QString QtMessageService::AskOpenFileName(const OpenFileRequest& request) {
  QFileDialog dialog(QApplication::activeWindow(), request.title, request.start_dir,
                     request.filter);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // A name typed by hand is taken even when no such file exists.
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(request.default_suffix);
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList files = dialog.selectedFiles();
  return files.isEmpty() ? QString() : files.first();
}
