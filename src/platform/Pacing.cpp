// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Pacing.h"

#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

// Paces step loops on an xcb display and defers a call until a window is exposed. PacedSteps
// counts time from its construction, and Done() blocks the calling thread for whatever the work
// has left of the share due. In ExposeWatcher the immediate check, the expose event and the timer
// all end in Queue(), whose flag lets only the first through.
int OnScreenMs(int ms) { return QGuiApplication::platformName() == QLatin1String("xcb") ? ms : 0; }

PacedSteps::PacedSteps(int total_ms, int steps) : total_ms_(total_ms), steps_(std::max(1, steps)) {
  elapsed_.start();
}

void PacedSteps::Done() {
  ++done_;
  if (total_ms_ <= 0) return;
  // With 100 ms over 4 steps, the second Done() is due at 50 ms: at 30 ms it sleeps 20, at 60 not
  // at all.
  const qint64 due = static_cast<qint64>(total_ms_) * done_ / steps_;
  const qint64 wait = due - elapsed_.elapsed();
  if (wait > 0) std::this_thread::sleep_for(std::chrono::milliseconds(wait));
}

namespace {

// Watches one window for its first expose and runs the call once.
class ExposeWatcher : public QObject {
 public:
  ExposeWatcher(QWidget* w, std::function<void()> fn, int fallback_ms)
      : QObject(w), widget_(w), fn_(std::move(fn)) {
    window_ = w->windowHandle();
    if (window_) window_->installEventFilter(this);
    if (window_ && window_->isExposed()) {
      Queue();
      return;
    }
    QTimer::singleShot(fallback_ms, this, [this] { Queue(); });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::Expose && window_->isExposed()) Queue();
    return QObject::eventFilter(watched, event);
  }

 private:
  void Queue() {
    if (queued_) return;
    queued_ = true;
    if (window_) window_->removeEventFilter(this);
    QMetaObject::invokeMethod(
        this,
        [this] {
          // Held in a local, since fn may delete the widget and with it this watcher, its child.
          auto fn = std::move(fn_);
          deleteLater();
          if (widget_ && fn) fn();
        },
        Qt::QueuedConnection);
  }

  QPointer<QWidget> widget_;
  QPointer<QWindow> window_;
  std::function<void()> fn_;
  bool queued_ = false;
};

}  // namespace

void CallWhenExposed(QWidget* w, std::function<void()> fn, int fallback_ms) {
  new ExposeWatcher(w, std::move(fn), fallback_ms);
}
