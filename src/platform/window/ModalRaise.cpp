// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/window/ModalRaise.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/Desktop.h"
#include "platform/window/Monitors.h"
#include "platform/window/Workspaces.h"

// Xlib last: its macros (Bool, Status, None) clash with the toolkit's names.
#include "platform/window/X11Support.h"
#include <X11/extensions/XI2proto.h>
#include <xcb/xcb.h>

namespace ws {
namespace {

using x11::kEveryDesktop;
using x11::kSourcePager;
using x11::SendToWindowManager;
using x11::X11Display;

// The window of the program that an X11 window id names, if any.
QWindow* ProgramWindow(unsigned long id) {
  for (QWindow* w : QGuiApplication::allWindows())
    if (w->handle() && w->winId() == id) return w;
  return nullptr;
}

// Whether the modal window keeps presses from another window of the program.
bool BlockedBy(const QWindow* modal, const QWindow* w) {
  if (w == modal || modal->isAncestorOf(w, QWindow::IncludeTransients)) return false;
  if (w->type() == Qt::Popup || w->type() == Qt::ToolTip) return false;
  if (modal->modality() == Qt::ApplicationModal) return true;
  // A window-modal dialog keeps them from the windows it is transient for.
  for (const QWindow* p = modal->transientParent(); p; p = p->transientParent())
    if (p == w || p->isAncestorOf(w)) return true;
  return false;
}

BlockedPressHandler& BlockedPressReceiver() {
  static BlockedPressHandler handler;
  return handler;
}

Qt::MouseButton ButtonOfDetail(unsigned detail) {
  switch (detail) {
    case 1:
      return Qt::LeftButton;
    case 2:
      return Qt::MiddleButton;
    case 3:
      return Qt::RightButton;
    default:
      return Qt::NoButton;  // the wheel and the extra buttons
  }
}

// A field of an input extension device event as xcb hands it over: xcb puts
// a 32-bit full sequence number after the first 32 bytes of every generic
// event, so the fields from there on lie 4 bytes further on than the
// protocol's structure says (the toolkit moves them back only after the
// native filters have seen the event).
std::int32_t DeviceEventField(const void* event, std::size_t offset) {
  std::int32_t value = 0;
  std::memcpy(&value, static_cast<const char*>(event) + offset + (offset >= 32 ? 4 : 0),
              sizeof value);
  return value;
}
// A 16.16 fixed-point coordinate, in whole pixels.
int FixedToPixels(std::int32_t fixed) { return static_cast<int>(std::floor(fixed / 65536.0)); }

// Sees the X server's button presses before the toolkit does, which drops
// those on a window that a modal dialog blocks. The toolkit takes the mouse
// through the input extension (XI2) where the server has it, else as core
// events.
class BlockedPressWatch : public QAbstractNativeEventFilter {
 public:
  BlockedPressWatch() {
    int event = 0, error = 0;
    if (Display* dpy = X11Display())
      if (!XQueryExtension(dpy, "XInputExtension", &xinput_, &event, &error)) xinput_ = -1;
  }
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    std::optional<unsigned long> window;
    unsigned long time = 0;
    unsigned detail = 0;
    QPoint at, root;  // device pixels, in the window and on the screen
    switch (event->response_type & 0x7f) {
      case XCB_BUTTON_PRESS: {
        const auto* press = static_cast<const xcb_button_press_event_t*>(message);
        window = press->event;
        time = press->time;
        detail = press->detail;
        at = QPoint(press->event_x, press->event_y);
        root = QPoint(press->root_x, press->root_y);
        break;
      }
      case XCB_GE_GENERIC: {
        const auto* device = static_cast<const xXIDeviceEvent*>(message);
        if (device->extension == xinput_ && device->evtype == XI_ButtonPress) {
          window = device->event;
          time = device->time;
          detail = device->detail;
          at = QPoint(FixedToPixels(DeviceEventField(message, offsetof(xXIDeviceEvent, event_x))),
                      FixedToPixels(DeviceEventField(message, offsetof(xXIDeviceEvent, event_y))));
          root = QPoint(FixedToPixels(DeviceEventField(message, offsetof(xXIDeviceEvent, root_x))),
                        FixedToPixels(DeviceEventField(message, offsetof(xXIDeviceEvent, root_y))));
        }
        break;
      }
      default:
        break;
    }
    // One press can come from the pointer and from the device behind it.
    if (!window || time == last_press_) return false;
    last_press_ = time;
    const QWindow* modal = QGuiApplication::modalWindow();
    QWindow* pressed = modal ? ProgramWindow(*window) : nullptr;
    if (pressed && BlockedBy(modal, pressed)) {
      const qreal ratio = pressed->devicePixelRatio() > 0 ? pressed->devicePixelRatio() : 1.0;
      BlockedPress press;
      press.button = ButtonOfDetail(detail);
      press.position = QPoint(static_cast<int>(std::floor(at.x() / ratio)),
                              static_cast<int>(std::floor(at.y() / ratio)));
      press.global = LogicalFromDevice(root);
      QPointer<QWidget> widget = QWidget::find(pressed->winId());
      // After the toolkit has handled the press, outside its event dispatch.
      QMetaObject::invokeMethod(
          qApp,
          [press, widget]() mutable {
            press.window = widget;
            if (const BlockedPressHandler handler = BlockedPressReceiver())
              handler(press);
            else
              BringModalDialogForward();
          },
          Qt::QueuedConnection);
    }
    return false;
  }

 private:
  int xinput_ = -1;               // the input extension's major opcode
  unsigned long last_press_ = 0;  // server time of the last press seen
};

}  // namespace

void HandleBlockedPresses(BlockedPressHandler handler) {
  BlockedPressReceiver() = std::move(handler);
  static BlockedPressWatch* watch = nullptr;
  if (watch || !qApp) return;
  watch = new BlockedPressWatch;
  qApp->installNativeEventFilter(watch);
}

void RaiseModalDialogOnBlockedPress() { HandleBlockedPresses(nullptr); }

bool BringModalDialogForward() {
  QWidget* modal = QApplication::activeModalWidget();
  if (!modal || !modal->isVisible()) return false;
  Display* dpy = X11Display();
  if (!dpy || !modal->internalWinId()) {
    modal->raise();
    modal->activateWindow();
    return true;
  }
  // Onto the workspace in view first: a window manager would otherwise
  // switch to the dialog's workspace, or refuse to activate it there.
  const std::optional<unsigned long> current = CurrentDesktop();
  const std::optional<unsigned long> on = WindowDesktop(modal);
  const auto id = static_cast<Window>(modal->internalWinId());
  if (current && on && *on != *current && *on != kEveryDesktop)
    SendToWindowManager(dpy, id, "_NET_WM_DESKTOP", static_cast<long>(*current), kSourcePager);
  modal->raise();
  X11Desktop().SetForegroundWindow(id);
  return true;
}

}  // namespace ws
