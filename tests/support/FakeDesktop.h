// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <utility>

#include "platform/Desktop.h"

// A desktop whose foreground window and SHIFT key the test sets; records how
// often the program made a window the foreground window.
class FakeDesktop : public Desktop {
 public:
  WindowHandle ForegroundWindow() override { return foreground; }
  void SetForegroundWindow(WindowHandle w) override {
    foreground = w;
    ++set_calls;
  }
  bool ShiftDown() override { return shift; }
  void WatchForeground(std::function<void(WindowHandle)> on_change) override {
    watcher = std::move(on_change);
  }
  // Another window becomes the foreground window, as the window system tells.
  void ChangeForeground(WindowHandle w) {
    foreground = w;
    if (watcher) watcher(w);
  }

  WindowHandle foreground = 0;
  int set_calls = 0;
  bool shift = false;
  std::function<void(WindowHandle)> watcher;
};
