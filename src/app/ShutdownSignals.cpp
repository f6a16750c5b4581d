// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ShutdownSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include "platform/MessageService.h"

namespace {
int g_pipe[2] = {-1, -1};

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// How soon the program is asked again while it cannot close yet.
constexpr int kRetryMs = 10;

void OnSignal(int) {
  const int saved_errno = errno;
  const char c = 1;
  // Only async-signal-safe work here: wake the UI thread.
  [[maybe_unused]] ssize_t n = ::write(g_pipe[1], &c, 1);
  errno = saved_errno;
}

// Closes open popup menus and modal windows, innermost first; whether any was open.
bool CloseModalWindows() {
  bool open = false;
  for (int i = 0; i < 16; ++i) {
    if (QWidget* popup = QApplication::activePopupWidget()) {
      popup->close();
    } else if (QWidget* modal = QApplication::activeModalWidget()) {
      if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
      else
        modal->close();
    } else {
      break;
    }
    open = true;
  }
  return open;
}
}  // namespace

void ShutdownSignals::CatchEarly() {
  if (g_pipe[0] < 0) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0) return;
    ::fcntl(g_pipe[1], F_SETFL, O_NONBLOCK);
  }
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int sig : kSignals) sigaction(sig, &sa, nullptr);
}

ShutdownSignals::ShutdownSignals(std::function<bool()> on_signal, QObject* parent)
    : QObject(parent), on_signal_(std::move(on_signal)) {
  CatchEarly();
  if (g_pipe[0] < 0) return;
  notifier_ = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    char buf[16];
    [[maybe_unused]] ssize_t n = ::read(g_pipe[0], buf, sizeof buf);
    StopShowingMessageBoxes();
    CloseModalWindows();
    Deliver();
  });
}

ShutdownSignals::~ShutdownSignals() {
  struct sigaction sa {};
  sa.sa_handler = SIG_DFL;
  for (int sig : kSignals) sigaction(sig, &sa, nullptr);
}

void ShutdownSignals::Deliver() {
  if (delivered_) return;
  // A box closed above is hidden at once; one that would not close, or one
  // opened meanwhile, is tried again.
  if (!CloseModalWindows() && on_signal_ && on_signal_()) {
    delivered_ = true;
    return;
  }
  QTimer::singleShot(kRetryMs, this, [this] { Deliver(); });
}
