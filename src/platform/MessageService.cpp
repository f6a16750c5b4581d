#include "platform/MessageService.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QMetaObject>

namespace {
bool g_stopped = false;
}  // namespace

void StopShowingMessageBoxes() { g_stopped = true; }

void QtMessageService::Show(int icon, const QString& text, const QPoint* top_left) {
  if (g_stopped) return;
  QMessageBox box(static_cast<QMessageBox::Icon>(icon), title_, text, QMessageBox::Ok);
  // A short text would make the box so narrow that the frame cuts its title.
  box.setStyleSheet(QStringLiteral("QLabel#qt_msgbox_label { min-width: 12em; }"));
  if (top_left) box.move(*top_left);
  box.exec();
}

void QtMessageService::ShowMessage(const QString& text) {
  Show(QMessageBox::NoIcon, text, nullptr);
}

void QtMessageService::ShowError(const QString& text) {
  Show(QMessageBox::Critical, text, nullptr);
}

void QtMessageService::ShowMessageAt(const QString& text, QPoint top_left) {
  Show(QMessageBox::NoIcon, text, &top_left);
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

void MessageService::PostError(const QString& text) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  QMetaObject::invokeMethod(
      app, [this, text] { ShowError(text); }, Qt::QueuedConnection);
}
