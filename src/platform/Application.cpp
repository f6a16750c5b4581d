#include "platform/Application.h"

#include <utility>

namespace {
ExceptionHook& Hook() {
  static ExceptionHook hook;
  return hook;
}
}  // namespace

void SetExceptionHook(ExceptionHook hook) { Hook() = std::move(hook); }

const ExceptionHook& CurrentExceptionHook() { return Hook(); }

void DeliverException(std::exception_ptr error) {
  // Copy first: the hook may install another hook while it runs.
  ExceptionHook hook = Hook();
  if (hook) hook(error);
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    DeliverException(std::current_exception());
    return false;
  }
}

void PreferX11UnderXWayland() {
  if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return;
  if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qEnvironmentVariableIsEmpty("DISPLAY"))
    return;
  qputenv("QT_QPA_PLATFORM", "xcb");
}
