// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

// The foreground (active) window and the keyboard state. On X11 the active
// window is the EWMH _NET_ACTIVE_WINDOW; elsewhere there is none to save and
// setting does nothing.
using WindowHandle = std::uint64_t;  // 0: none

class Desktop {
 public:
  virtual ~Desktop() = default;
  virtual WindowHandle ForegroundWindow() = 0;
  // Making a window that no longer exists the foreground window fails
  // silently.
  virtual void SetForegroundWindow(WindowHandle w) = 0;
  virtual bool ShiftDown() = 0;
  // From now on on_change hears of each new foreground window (one watcher:
  // a later call replaces it), as the window system tells of it, with no
  // timer. A change that comes while a mouse button is held is left out: a
  // window manager answers a press by moving the focus, which is no choice
  // of the user's. Where there is nothing to watch it is never called.
  virtual void WatchForeground(std::function<void(WindowHandle)> on_change) { (void)on_change; }
};

class X11Desktop : public Desktop {
 public:
  X11Desktop();
  ~X11Desktop() override;
  WindowHandle ForegroundWindow() override;
  void SetForegroundWindow(WindowHandle w) override;
  bool ShiftDown() override;
  void WatchForeground(std::function<void(WindowHandle)> on_change) override;

 private:
  class Watch;
  std::unique_ptr<Watch> watch_;
};
