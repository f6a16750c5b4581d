// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Application.h"

#include "platform/IniFile.h"
#include "platform/MediaError.h"
#include "platform/MessageService.h"

namespace {
ErrorHook* installed_hook = nullptr;
}

ErrorHook::ErrorHook(MessageService& messages) : messages_(messages) {
  installed_hook = this;
  // The callback captures this, so the destructor has to clear it before the object goes.
  SetExceptionHook([this](std::exception_ptr error) { Handle(error); });
}

ErrorHook::~ErrorHook() {
  // A hook that a later one has replaced must leave the later one's registration in place.
  if (installed_hook != this) return;
  installed_hook = nullptr;
  SetExceptionHook(nullptr);
}

void ErrorHook::Handle(std::exception_ptr error) {
  try {
    // An exception_ptr reveals its type only when rethrown, so the catch clauses do the sorting,
    // with the catch-all last.
    std::rethrow_exception(error);
  } catch (const MediaError&) {
    Show(QStringLiteral("再生エラー"));
  } catch (const IniWriteError& e) {
    Show(QString::fromStdString(e.what()));
  } catch (...) {
    // Dropped: the handler that raised it ends there.
    if (report_other_) Show(QStringLiteral("不明なエラー"));
  }
}

void ErrorHook::Show(const QString& text) {
  if (at_once_)
    messages_.ShowError(text);
  else
    messages_.PostError(text);
}

void ErrorHook::ReportOtherErrors() {
  if (installed_hook) installed_hook->report_other_ = true;
}

void ErrorHook::ShowAtOnce() {
  if (installed_hook) installed_hook->at_once_ = true;
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    // Qt does not support exceptions passing through its event loop, so they stop here; the event
    // then counts as not handled.
    return QApplication::notify(receiver, event);
  } catch (...) {
    DeliverException(std::current_exception());
    return false;
  }
}
