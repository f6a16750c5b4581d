#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Stand-ins for the desktop's services on a private bus, for the tests of
# the machine's wake-up and of the sleeps:
#   standin_bus.py powerdevil LOG MODE   KDE's power manager
#   standin_bus.py logind LOG            logind's sleep signal
# The bus is the session bus of the environment (DBUS_SESSION_BUS_ADDRESS).
# Every call received is written to LOG, one line each; "ready" once the
# name is owned.
#
# The power manager answers scheduleWakeup with a cookie (MODE answer), an
# error (error), never (silent) or after three seconds (late). Test controls
# on its object, interface org.tickwell.StandIn: CallBack() calls the last
# client's wakeupCallback(cookie) and logs whether it was answered.
#
# logind's object emits PrepareForSleep(b) when its control Sleep(b) is
# called (interface org.tickwell.StandIn).
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

role, log_path = sys.argv[1], sys.argv[2]
mode = sys.argv[3] if len(sys.argv) > 3 else "answer"


def log(line):
    with open(log_path, "a") as f:
        f.write(line + "\n")


dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()


class PowerDevil(dbus.service.Object):
    def __init__(self):
        super().__init__(bus, "/org/kde/Solid/PowerManagement")
        self.cookie = 0
        self.client = None

    @dbus.service.method("org.kde.Solid.PowerManagement", in_signature="sox", out_signature="u",
                         sender_keyword="sender", async_callbacks=("ok", "fail"))
    def scheduleWakeup(self, service, path, seconds, sender=None, ok=None, fail=None):
        log("scheduleWakeup %s %s %d" % ("own-name" if service == sender else service, path, seconds))
        if mode == "error":
            fail(dbus.exceptions.DBusException("no wake-up for you",
                                               name="org.freedesktop.DBus.Error.Failed"))
            return
        if mode == "silent":
            return
        self.cookie += 1
        self.client = (str(service), str(path), self.cookie)
        if mode == "late":
            cookie = self.cookie
            GLib.timeout_add(3000, lambda: ok(dbus.UInt32(cookie)) and False)
            return
        ok(dbus.UInt32(self.cookie))

    @dbus.service.method("org.kde.Solid.PowerManagement", in_signature="i")
    def clearWakeup(self, cookie):
        log("clearWakeup %d" % cookie)

    @dbus.service.method("org.tickwell.StandIn", in_signature="", out_signature="s")
    def CallBack(self):
        if not self.client:
            return "no client"
        service, path, cookie = self.client
        bus.call_async(service, path, "org.kde.PowerManagement", "wakeupCallback", "i", (cookie,),
                       lambda *_: log("wakeupCallback answered"),
                       lambda e: log("wakeupCallback failed %s" % e.get_dbus_name()))
        return "sent"


class Logind(dbus.service.Object):
    def __init__(self):
        super().__init__(bus, "/org/freedesktop/login1")

    @dbus.service.signal("org.freedesktop.login1.Manager", signature="b")
    def PrepareForSleep(self, start):
        log("PrepareForSleep %s" % ("true" if start else "false"))

    @dbus.service.method("org.tickwell.StandIn", in_signature="b")
    def Sleep(self, start):
        self.PrepareForSleep(start)


if role == "powerdevil":
    name = dbus.service.BusName("org.kde.Solid.PowerManagement", bus)
    service = PowerDevil()
else:
    name = dbus.service.BusName("org.freedesktop.login1", bus)
    service = Logind()
log("ready")
GLib.MainLoop().run()
