#include "platform/MessageService.h"

#include <QApplication>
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
