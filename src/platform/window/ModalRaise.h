// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <Qt>
#include <functional>

class QWidget;

// Presses that a modal dialog blocks, and bringing that dialog forward.
namespace ws {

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

}  // namespace ws
