// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

// The states a window asks of the window manager: top-most, focus, the
// kinds of window the program shows, and being mapped at all.
namespace ws {

// Top-most on or off, without moving, sizing or activating the window. The
// window manager keeps a top-most window above the others; on an X server
// without one, the program raises it itself whenever another program's
// window covers it (its own windows stack as they are shown).
void SetTopMost(QWidget* w, bool on);
bool IsTopMost(const QWidget* w);

// Whether a top-level window may take the keyboard focus. One that may not
// never takes it, so that a press on it leaves the focus with the window that
// had it: the toolkit does not ask for it at a press, and window managers
// and compositors neither give it at a click nor pass it on to it (on X11
// its input hint is false and it offers no WM_TAKE_FOCUS). In a Wayland
// session that matters most: the focus stays with the native window that
// has it, which X11 could not give back afterwards. Works on visible windows
// too, without hiding or re-creating them.
void SetAcceptsFocus(QWidget* w, bool on);
bool AcceptsFocus(const QWidget* w);

// Frameless tool window with no taskbar entry that does not take the focus,
// shown on every desktop (ShowOnEveryDesktop), whose showing is seen through
// (KeepAskingToBeMapped).
void MakeToolWindow(QWidget* w);

// A window shown while a window manager starts (a login that starts both at
// once) can stay unseen for the whole run: its map request, taken by the
// window manager, is never carried out. After each showing the window is
// looked at 1, 2, 4 and 8 seconds later; while it is still unmapped and the
// window manager has not taken it in (no WM_STATE: a window it keeps
// unmapped on purpose, iconified say, has one), the map is asked for again.
void KeepAskingToBeMapped(QWidget* w);

// A frameless window with no taskbar entry that shows for a glance while
// the program is not the active one (the large clock): it does not take the
// focus, is shown without activating, and on X11 it bypasses the window
// manager (override-redirect), which therefore neither focuses nor hides it.
// A managed tool window would not do: KWin hides the tool windows of a
// program that is not the active one, all but the first it took in.
// Raising it works; the window manager's "above" state does not apply, so
// while it shows the program keeps it above the other windows itself, as a
// top-most window without a window manager, whatever its top-most state.
// Carries the same desktop states as a tool window (ShowOnEveryDesktop).
void MakeGlanceWindow(QWidget* w);

}  // namespace ws
