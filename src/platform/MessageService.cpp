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
  QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text,
                  QMessageBox::Ok);
  box.move(top_left);
  box.exec();
}

QString QtMessageService::AskOpenFile(const QString& title, const QString& filter,
                                      const QString& start_dir) {
  return QFileDialog::getOpenFileName(QApplication::activeWindow(), title, start_dir, filter);
}
