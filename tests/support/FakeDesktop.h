// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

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

  WindowHandle foreground = 0;
  int set_calls = 0;
  bool shift = false;
};
