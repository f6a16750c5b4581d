#include "platform/Application.h"

#include <cmath>
#include <cstdio>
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

bool DropUnusableScaleFactor() {
  if (!qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) return false;
  const QByteArray text = qgetenv("QT_SCALE_FACTOR");
  bool number = false;
  const double factor = text.trimmed().toDouble(&number);
  // Text is no number: the toolkit ignores it by itself.
  if (!number || (std::isfinite(factor) && factor > 0 && factor <= kMaxScaleFactor)) return false;
  std::fprintf(stderr, "tickwell: QT_SCALE_FACTOR=%s is no usable scale factor; ignored\n",
               text.constData());
  qunsetenv("QT_SCALE_FACTOR");
  return true;
}

void PreferX11UnderXWayland() {
  if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return;
  if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qEnvironmentVariableIsEmpty("DISPLAY"))
    return;
  qputenv("QT_QPA_PLATFORM", "xcb");
}
