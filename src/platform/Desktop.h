// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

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
};

class X11Desktop : public Desktop {
 public:
  WindowHandle ForegroundWindow() override;
  void SetForegroundWindow(WindowHandle w) override;
  bool ShiftDown() override;
};
