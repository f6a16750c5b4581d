// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/window/Placement.h"

#include <QApplication>
#include <QStyle>
#include <QWidget>
#include <QWindow>

#include "platform/window/Monitors.h"

// Xlib last: its macros (Bool, Status, None) clash with the toolkit's names.
#include "platform/window/X11Support.h"

namespace ws {

using x11::X11Display;

QPoint ScreenPosition(const QWidget* w) {
  Display* dpy = X11Display();
  const WId id = w->internalWinId();
  if (!dpy || !id || !w->isWindow()) return w->pos();
  int x = 0, y = 0;
  Window child = 0;
  if (!XTranslateCoordinates(dpy, static_cast<Window>(id), DefaultRootWindow(dpy), 0, 0, &x, &y,
                             &child))
    return w->pos();
  return LogicalFromDevice({x, y});
}

bool StartInteractiveMove(QWidget* w) {
  QWindow* win = w->windowHandle();
  if (!win) return false;
  // The move starts from the toolkit's record of where the window is, which
  // can lag behind the window manager's placing: with a stale record the
  // window would jump by its own distance from the corner of the screen.
  const QPoint real = ScreenPosition(w);
  if (win->position() != real) win->setPosition(real);
  return win->startSystemMove();
}

int CaptionHeight(const QWidget* window) {
  if (window && window->isWindow() && window->isVisible())
    return window->geometry().y() - window->frameGeometry().y();
  const QStyle* style = window ? window->style() : QApplication::style();
  return style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
}

}  // namespace ws
