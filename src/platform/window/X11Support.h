// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the window services share on X11 (included by their sources only,
// after every toolkit header: Xlib's macros clash with the toolkit's names).
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <optional>

class QWidget;

namespace ws::x11 {

// The X display the toolkit uses; none on another platform.
Display* X11Display();
// An EWMH request about a window to the window manager, which takes it from
// the root window.
void SendToWindowManager(Display* dpy, Window w, const char* message, long l0, long l1 = 0,
                         long l2 = 0, long l3 = 0);

// Source indication of the requests: a pager acting for the user, which
// window managers honour without a timestamp.
constexpr long kSourcePager = 2;

// _NET_WM_DESKTOP of a window on every workspace.
constexpr unsigned long kEveryDesktop = 0xFFFFFFFFul;

// A single 32-bit value of a window's property of the given type (a
// cardinal, a window id); none when it is missing or of another kind.
std::optional<unsigned long> CardinalProperty(Display* dpy, Window w, const char* name,
                                              Atom wanted = XA_CARDINAL);

}  // namespace ws::x11
