// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/MessageService.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QMessageBox>
#include <QMetaObject>
#include <algorithm>

namespace {
bool g_stopped = false;
}  // namespace

void StopShowingMessageBoxes() { g_stopped = true; }

void QtMessageService::Show(int icon, const QString& text, const QPoint* top_left) {
  if (g_stopped) return;
  QMessageBox box(static_cast<QMessageBox::Icon>(icon), title_, text, QMessageBox::Ok);
  // A short text would make the box so narrow that the frame cuts its title;
  // and a Japanese sentence may break between any two characters, where the
  // box then sizes itself for one line and cuts the rest. The label is made
  // as wide as its text, up to a width that wraps a long text.
  const QFontMetrics metrics(box.font());
  const int em = metrics.horizontalAdvance(QLatin1Char('M'));
  int widest = 0;
  for (const QString& line : text.split(QLatin1Char('\n')))
    widest = std::max(widest, metrics.horizontalAdvance(line));
  const int width = std::clamp(widest + em, 12 * em, 40 * em);
  box.setStyleSheet(QStringLiteral("QLabel#qt_msgbox_label { min-width: %1px; }").arg(width));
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
