// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <functional>

class QWidget;

// Loops that run to their end without handling any message (the clock
// window's opening, the options dialog's unrolling) would fall within one
// screen refresh on a real display, and nobody would see them. Their steps
// are spread over a short total time there; headless they do not wait.

// ms where a real display shows the windows, 0 where nothing is seen
// (offscreen or minimal platforms).
int OnScreenMs(int ms);

// Spreads `steps` steps evenly over `total_ms`: each Done() waits until the
// share of the time due for the steps done so far has passed.
class PacedSteps {
 public:
  PacedSteps(int total_ms, int steps);
  void Done();

 private:
  int total_ms_;
  int steps_;
  int done_ = 0;
  QElapsedTimer elapsed_;
};

// Runs fn once from the event loop when the window system first reports the
// newly shown top-level window w exposed on the screen, or after fallback_ms
// if it never does (a covered window). Nothing runs when w goes away first.
void CallWhenExposed(QWidget* w, std::function<void()> fn, int fallback_ms = 300);
