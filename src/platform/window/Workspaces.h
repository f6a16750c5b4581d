// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

class QWidget;

// Workspaces and task lists.
namespace ws {

// Desktop accessories and task lists. Task lists, pagers and window
// switchers (libwnck's, the panels', the window managers' own) leave out a
// window whose EWMH _NET_WM_STATE holds _NET_WM_STATE_SKIP_TASKBAR and
// _NET_WM_STATE_SKIP_PAGER; a window whose _NET_WM_DESKTOP is 0xFFFFFFFF
// shows on every workspace. Window managers read both when they take a
// window in, so they are written on the native window before each map (a
// window manager removes them when the window is withdrawn, and the toolkit
// makes a new native window when some flags change); a window that is
// mapped already is changed through requests to the window manager.
//
// The window shows on every workspace and stays out of task lists and
// pagers, from its first map and through every re-creation of its native
// window. It also carries the sticky state (_NET_WM_STATE_STICKY) from each
// map: xfwm4 takes a _NET_WM_DESKTOP of 0xFFFFFFFF found on a new window for
// its last workspace, and keeps a sticky one on every workspace.
void ShowOnEveryDesktop(QWidget* w);
bool OnEveryDesktop(const QWidget* w);
// From now on every top-level window of the program that shows (dialogs,
// message boxes, the help window; menus and tooltips are none) stays out of
// task lists and pagers too, and opens on the workspace in view. Windows
// already shown are changed at once.
void KeepWindowsOutOfTaskLists();

// The window manager's view (X11, EWMH): the workspace in view (none
// without a window manager that says), and the one a window is on
// (0xFFFFFFFF: every one; none when the property is missing).
std::optional<unsigned long> CurrentDesktop();
std::optional<unsigned long> WindowDesktop(const QWidget* w);

}  // namespace ws
