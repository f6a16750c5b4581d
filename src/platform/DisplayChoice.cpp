// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DisplayChoice.h"

#include <sys/stat.h>
#include <xcb/xcb.h>

#include <QFile>
#include <QStringList>
#include <cmath>
#include <cstdio>

// Settles, through environment variables the toolkit reads at start-up, the scale and the platform
// it will use. One function removes a bad scale factor; the other weighs DISPLAY and
// WAYLAND_DISPLAY with the help of two probes and sets QT_QPA_PLATFORM where the choice must be
// forced. The probes are passed in as functions, so the decision itself touches no display.
bool DropUnusableScaleFactor() {
  if (!qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) return false;
  const QByteArray text = qgetenv("QT_SCALE_FACTOR");
  bool number = false;
  // "nan" and "inf" parse as numbers too, so the range test below has to turn them away; 16
  // passes, 0 and 17 do not.
  const double factor = text.trimmed().toDouble(&number);
  // Text is no number: the toolkit ignores it by itself.
  if (!number || (std::isfinite(factor) && factor > 0 && factor <= kMaxScaleFactor)) return false;
  std::fprintf(stderr, "tickwell: QT_SCALE_FACTOR=%s is no usable scale factor; ignored\n",
               text.constData());
  qunsetenv("QT_SCALE_FACTOR");
  return true;
}

DisplayProbe SystemDisplayProbe() {
  return {
      [] {
        // The bare connection (one handshake, no further requests) is what
        // the toolkit will open next; it costs a fraction of a full Xlib
        // display.
        xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
        const bool opens = xcb_connection_has_error(connection) == 0;
        // xcb_connect returns an object even when it fails, and that must be released as well.
        xcb_disconnect(connection);
        return opens;
      },
      [] {
        const QString name = qEnvironmentVariable("WAYLAND_DISPLAY");
        const QString path =
            name.startsWith('/') ? name : qEnvironmentVariable("XDG_RUNTIME_DIR") + '/' + name;
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISSOCK(st.st_mode);
      },
  };
}

DisplayChoice ChooseDisplay(const DisplayProbe& probe) {
  if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return {};
  const QString x11 = qEnvironmentVariable("DISPLAY");
  const QString wayland = qEnvironmentVariable("WAYLAND_DISPLAY");
  // An unset or empty name skips its probe, so no handshake is spent on it.
  const bool x11_opens = !x11.isEmpty() && probe.x11_opens();
  const bool wayland_there = !wayland.isEmpty() && probe.wayland_socket();
  if (x11_opens) {
    // Without a Wayland display there is no rival to override, and the platform stays the
    // toolkit's choice.
    if (!wayland.isEmpty()) qputenv("QT_QPA_PLATFORM", "xcb");
    return {};
  }
  const QString no_x11 = QStringLiteral("cannot open the X display \"%1\"").arg(x11);
  if (wayland_there) {
    qputenv("QT_QPA_PLATFORM", "wayland");
    // No X display was asked for, so there is no failure to report.
    if (x11.isEmpty()) return {};
    return {true, QStringLiteral("tickwell: %1; the button shows as a Wayland window, which cannot "
                                 "keep its place or stay above the other windows")
                      .arg(no_x11)};
  }
  QStringList why;
  if (!x11.isEmpty()) why << no_x11;
  if (!wayland.isEmpty()) why << QStringLiteral("no Wayland display \"%1\"").arg(wayland);
  if (why.isEmpty()) why << QStringLiteral("DISPLAY and WAYLAND_DISPLAY are unset");
  return {false, QStringLiteral("tickwell: no display to open (%1); start it from a desktop "
                                "session, or under xvfb-run")
                     .arg(why.join(QStringLiteral(", ")))};
}
