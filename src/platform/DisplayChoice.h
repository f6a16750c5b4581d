// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <functional>

// What the session offers, as ChooseDisplay sees it.
struct DisplayProbe {
  std::function<bool()> x11_opens;       // the X display named by DISPLAY opens
  std::function<bool()> wayland_socket;  // the compositor socket named by WAYLAND_DISPLAY exists
};
// Asks the system: opens the X display once and closes it again; looks for
// the socket in XDG_RUNTIME_DIR (or at the absolute path given).
DisplayProbe SystemDisplayProbe();

struct DisplayChoice {
  bool usable = true;  // the toolkit has a display to open
  QString message;     // for standard error: why there is none, or what is missing
};

// Chooses where the program shows its windows; called before the
// application object is made. Placing the button and keeping it on top work
// only on X11, so where a Wayland session also offers an X display
// (XWayland) the program takes the X11 platform. An X display that does not
// open (XWayland without its authority file, a display that has gone) with a
// compositor there leaves the program a native Wayland window, and says so;
// with no display at all it is not usable, and the message says why. A
// platform the user has chosen with QT_QPA_PLATFORM is kept as it is.
DisplayChoice ChooseDisplay(const DisplayProbe& probe = SystemDisplayProbe());

// A scale factor the toolkit would take and then place every window wrongly
// with (QT_SCALE_FACTOR of 0, below it, not finite, or beyond
// kMaxScaleFactor) is dropped with a note on the standard error, so the
// program runs at the screen's own scale. Text the toolkit ignores itself.
// Called before the application object is made; returns whether it dropped
// one.
inline constexpr double kMaxScaleFactor = 16.0;
bool DropUnusableScaleFactor();
