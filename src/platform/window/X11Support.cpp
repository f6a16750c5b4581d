// SPDX-License-Identifier: GPL-3.0-or-later
#include <QGuiApplication>
#include <optional>

// Xlib last: its macros (Bool, Status, None) clash with the toolkit's names.
#include "platform/window/X11Support.h"

namespace ws::x11 {

// Finds the toolkit's X connection and uses it to send EWMH requests to the root window and to
// read single property values back. X11Display gives null without an application object or on
// another platform, so a caller tests the result before handing it to the other two.
Display* X11Display() {
  if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
    return x11->display();
  return nullptr;
}

void SendToWindowManager(Display* dpy, Window w, const char* message, long l0, long l1, long l2,
                         long l3) {
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = w;
  ev.xclient.message_type = XInternAtom(dpy, message, False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = l0;
  ev.xclient.data.l[1] = l1;
  ev.xclient.data.l[2] = l2;
  ev.xclient.data.l[3] = l3;
  XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &ev);
}

std::optional<unsigned long> CardinalProperty(Display* dpy, Window w, const char* name,
                                              Atom wanted) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::optional<unsigned long> value;
  // Xlib returns format 32 data as an array of C longs, 64 bits wide on 64-bit Linux, hence the
  // read as a long and the mask to 32 bits.
  if (XGetWindowProperty(dpy, w, XInternAtom(dpy, name, False), 0, 1, False, wanted, &type,
                         &format, &count, &after, &data) == Success &&
      type == wanted && format == 32 && count == 1)
    value = reinterpret_cast<const unsigned long*>(data)[0] & 0xFFFFFFFFul;
  // Data can be allocated although the type or format did not match.
  if (data) XFree(data);
  return value;
}

}  // namespace ws::x11
