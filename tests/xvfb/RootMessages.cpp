// SPDX-License-Identifier: GPL-3.0-or-later
// Prints the requests that clients send to the window manager through the
// root window to move or resize a window of theirs (_NET_WM_MOVERESIZE), one
// line each, until it is killed:
//   root_messages
// Prints "ready" once it listens. Each request is printed as
//   _NET_WM_MOVERESIZE window=ID x=X y=Y action=A button=B
// with the window's id in decimal (as xdotool gives it); action 8 is a move
// that follows the pointer, the one a drag asks for.
//
// Such a request is a client message sent to the root window for the
// clients that select substructure redirection or notification on it: the
// window manager holds the redirection, and any other client may listen
// for the notifications, as this one does.
#include <X11/Xlib.h>

#include <cstdio>

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "root_messages: no display\n");
    return 1;
  }
  const Window root = DefaultRootWindow(display);
  const Atom move_resize = XInternAtom(display, "_NET_WM_MOVERESIZE", False);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);
  std::printf("ready\n");
  std::fflush(stdout);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type != ClientMessage || event.xclient.message_type != move_resize) continue;
    const XClientMessageEvent& m = event.xclient;
    std::printf("_NET_WM_MOVERESIZE window=%lu x=%ld y=%ld action=%ld button=%ld\n", m.window,
                m.data.l[0], m.data.l[1], m.data.l[2], m.data.l[3]);
    std::fflush(stdout);
  }
}
