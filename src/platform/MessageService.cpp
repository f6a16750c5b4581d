#include "platform/MessageService.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace {
bool g_stopped = false;
}  // namespace

void StopShowingMessageBoxes() { g_stopped = true; }

void QtMessageService::ShowMessage(const QString& text) {
  if (g_stopped) return;
  QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text,
                  QMessageBox::Ok);
  box.exec();
}

void QtMessageService::ShowError(const QString& text) {
  if (g_stopped) return;
  QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), text,
                  QMessageBox::Ok);
  box.exec();
}

void QtMessageService::ShowMessageAt(const QString& text, QPoint top_left) {
  if (g_stopped) return;
  QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text,
                  QMessageBox::Ok);
  box.move(top_left);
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
