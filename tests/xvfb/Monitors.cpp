// SPDX-License-Identifier: GPL-3.0-or-later
// Sets, removes and lists the RandR monitors of an X server, as a desktop
// with several monitors presents them:
//   xvfb_monitors set NAME WxH+X+Y [primary]   (the primary one takes the output)
//   xvfb_monitors del NAME
//   xvfb_monitors list
// Prints the monitors after the change, one "NAME WxH+X+Y" a line.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cstdio>
#include <cstring>

namespace {

int Usage() {
  std::fprintf(stderr, "usage: xvfb_monitors set NAME WxH+X+Y [primary] | del NAME | list\n");
  return 2;
}

// Monitors are given a physical size of 96 dots per inch.
int Millimetres(int pixels) { return pixels * 254 / 960; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "xvfb_monitors: no display\n");
    return 1;
  }
  const Window root = DefaultRootWindow(display);
  if (std::strcmp(argv[1], "set") == 0 && argc >= 4) {
    int w = 0, h = 0, x = 0, y = 0;
    if (std::sscanf(argv[3], "%dx%d+%d+%d", &w, &h, &x, &y) != 4) return Usage();
    const bool primary = argc >= 5 && std::strcmp(argv[4], "primary") == 0;
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
    const bool with_output = primary && resources && resources->noutput > 0;
    XRRMonitorInfo* monitor = XRRAllocateMonitor(display, with_output ? 1 : 0);
    monitor->name = XInternAtom(display, argv[2], False);
    monitor->primary = primary;
    monitor->x = x;
    monitor->y = y;
    monitor->width = w;
    monitor->height = h;
    monitor->mwidth = Millimetres(w);
    monitor->mheight = Millimetres(h);
    if (with_output) monitor->outputs[0] = resources->outputs[0];
    XRRSetMonitor(display, root, monitor);
    XRRFreeMonitors(monitor);
    if (resources) XRRFreeScreenResources(resources);
  } else if (std::strcmp(argv[1], "del") == 0 && argc >= 3) {
    XRRDeleteMonitor(display, root, XInternAtom(display, argv[2], False));
  } else if (std::strcmp(argv[1], "list") != 0) {
    return Usage();
  }
  XSync(display, False);
  int count = 0;
  XRRMonitorInfo* monitors = XRRGetMonitors(display, root, False, &count);
  for (int i = 0; i < count; ++i) {
    char* name = XGetAtomName(display, monitors[i].name);
    std::printf("%s %dx%d+%d+%d\n", name, monitors[i].width, monitors[i].height, monitors[i].x,
                monitors[i].y);
    XFree(name);
  }
  if (monitors) XRRFreeMonitors(monitors);
  XCloseDisplay(display);
  return 0;
}
