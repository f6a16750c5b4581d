// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>

class QWidget;

// Where a window is, and moving it by the window system.
namespace ws {

// Where the window system has a top-level window, in logical pixels (the
// window system counts device pixels; the monitor under the point converts).
// The toolkit's own record can lag behind: a window manager that places a
// window while something else changes on the desktop (a panel starting) may
// not report the final place. Without a window system to ask, the toolkit's
// position.
QPoint ScreenPosition(const QWidget* w);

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

}  // namespace ws
