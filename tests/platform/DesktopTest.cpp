// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "platform/Desktop.h"

// The tests run on the offscreen platform: no X11 session, so there is no
// foreground window to save and nothing to restore.
TEST(X11DesktopOffscreenTest, WithoutX11ThereIsNoForegroundWindowAndSettingIsHarmless) {
  X11Desktop desktop;
  EXPECT_EQ(desktop.ForegroundWindow(), 0u);
  for (WindowHandle w : {WindowHandle{0}, WindowHandle{0x2a00007}}) desktop.SetForegroundWindow(w);
  EXPECT_EQ(desktop.ForegroundWindow(), 0u);
  EXPECT_FALSE(desktop.ShiftDown());
}
