// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <QRect>
#include <QRegion>
#include <Qt>
#include <functional>
#include <optional>
#include <vector>

class QPainterPath;
class QWidget;

// Window services the desktop button and the clock window rely on.
namespace ws {

// The elliptic region of the box (x1, y1, x2, y2), right and bottom edges
// exclusive, as a window shape: the pixels inside the ellipse inscribed in
// the box.
QRegion EllipticRegion(int x1, int y1, int x2, int y2);
// Gives a window (or a child panel) the region, so that only the part
// inside it shows and takes the mouse. When flush is set the change is sent
// to the window system at once.
void SetWindowRegion(QWidget* w, const QRegion& region, bool flush = false);

// Device pixels per logical pixel of the screen a widget shows on (1 where
// the toolkit reports something unusable), and a length in those pixels.
// Pictures drawn at device pixels look as sharp as the screen allows.
double DeviceRatio(const QWidget* w);
int DevicePixels(int logical, const QWidget* w);

// Gives a window the shape of the union of the ellipses inscribed in the
// boxes (logical pixels, right and bottom edges exclusive). A top-level
// window on a screen with more device pixels than logical ones is cut at
// its device pixels (the ellipses of the boxes scaled), so its rim is as
// smooth as the picture inside; the toolkit's own shape would repeat each
// logical pixel. The device shape follows the window to other screens.
// A child widget cannot be cut finer than its logical pixels: there its
// mask holds every logical pixel the device ellipses touch, and its
// painting (and its children's) is cut to them by DeviceClip. At a ratio
// of 1 the mask is the ellipses themselves.
void SetEllipticShape(QWidget* w, const std::vector<QRect>& boxes, bool flush = false);
// The path, in the widget's logical pixels, that keeps its painting inside
// the device pixels of its own elliptic shape and those of the child widgets
// it lies in; none at a ratio of 1, or when there is no such shape.
std::optional<QPainterPath> DeviceClip(const QWidget* w);
// Whether a point of a widget lies in its elliptic shape at logical pixels
// (the shape the mouse meets); true for a widget without one.
bool InsideShape(const QWidget* w, QPoint p);

// Where the window system has a top-level window, in logical pixels (the
// window system counts device pixels; the monitor under the point converts).
// The toolkit's own record can lag behind: a window manager that places a
// window while something else changes on the desktop (a panel starting) may
// not report the final place. Without a window system to ask, the toolkit's
// position.
QPoint ScreenPosition(const QWidget* w);
// A point of the window system's device pixels in logical pixels: relative
// to the top-left corner of the monitor that holds it (or the nearest one),
// divided by that monitor's device pixel ratio.
QPoint LogicalFromDevice(QPoint device);

// Sends what the program has asked of the window system so far.
void FlushWindowSystem();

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
// A press on a window of the program that a modal dialog blocks: the
// toolkit drops it, so the window itself never hears of it.
struct BlockedPress {
  QWidget* window = nullptr;              // the top-level widget pressed (null: it has gone since)
  Qt::MouseButton button = Qt::NoButton;  // left, middle or right; none for the others
  QPoint position;                        // in the window, logical pixels
  QPoint global;                          // on the screen, logical pixels
};
using BlockedPressHandler = std::function<void(const BlockedPress&)>;
// From now on each blocked press is handed to the handler, from the event
// loop once the toolkit has dropped it; a null handler brings the dialog
// forward (BringModalDialogForward), as RaiseModalDialogOnBlockedPress does.
// Seen on X11, where the presses come from the X server; elsewhere nothing
// reports them.
void HandleBlockedPresses(BlockedPressHandler handler);
// With no taskbar entry, a modal dialog hidden behind other windows could
// not be found again. From now on a press on a window of the program that a
// modal dialog blocks (the press itself goes nowhere) brings that dialog to
// the front, onto the workspace in view.
void RaiseModalDialogOnBlockedPress();
// Brings the active modal dialog, if there is one, to the front and onto
// the workspace in view, and gives it the focus. Returns whether there was
// one.
bool BringModalDialogForward();

// The window manager's view (X11, EWMH): the workspace in view (none
// without a window manager that says), and the one a window is on
// (0xFFFFFFFF: every one; none when the property is missing).
std::optional<unsigned long> CurrentDesktop();
std::optional<unsigned long> WindowDesktop(const QWidget* w);

// Hands the window to the window system's interactive move. Returns false
// where the system offers none; the caller then follows the mouse itself.
bool StartInteractiveMove(QWidget* w);

// The height of a window's caption as the window system draws it: the
// distance from the top of the window's frame to the top of its client
// area, so that the frame's top plus this is where the client area starts.
// A window without a frame (no window manager, or a frameless one) gives 0;
// the offscreen platform of the tests draws a 2-pixel frame. With no
// window, or one not shown yet, the toolkit's title bar height.
int CaptionHeight(const QWidget* window = nullptr);

// Monitors and "the screen". Every rectangle is in logical pixels, as the
// toolkit places windows.
//
// The monitors of the desktop, the primary one first.
std::vector<QRect> Monitors();
// The window whose monitor is "the screen" for every other window (the
// desktop button); the primary monitor while none is set or it is gone.
void SetScreenAnchor(const QWidget* w);
// The monitor that holds the anchor window: the one under its centre, else
// the one it overlaps most, else the nearest.
QRect ScreenRect();
// The size of ScreenRect().
QSize ScreenSize();
// The top-left corner that centres a window of the given size on the screen
// (overhanging it evenly where the window is larger).
QPoint CentredOnScreen(QSize size);
// The monitor among `monitors` that holds the box, chosen as for the anchor
// window; an empty rectangle when there is none.
QRect MonitorHolding(const QRect& box, const std::vector<QRect>& monitors);
// Keeps a window reachable: the box stays where it is while it overlaps a
// monitor; otherwise it moves onto the nearest monitor, `margin` pixels in
// from the edge it lay beyond (right and bottom), or onto the left or top
// edge. Returns the new top-left corner.
QPoint KeepOnMonitors(const QRect& box, const std::vector<QRect>& monitors, int margin = 50);

// Makes Monitors() answer the given rectangles (tests); an empty list ends it.
void OverrideMonitors(std::vector<QRect> monitors);
// The same with one monitor of the given size at (0, 0); an empty size ends it.
void OverrideScreenSize(QSize size);

}  // namespace ws
