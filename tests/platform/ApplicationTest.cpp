// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <optional>
#include <utility>

#include "TestSupport.h"
#include "platform/DisplayChoice.h"

namespace {

// Checks which display platform is chosen from WAYLAND_DISPLAY, DISPLAY and QT_QPA_PLATFORM, and
// how a Wayland socket is recognised. The table test puts the three variables in place for each
// row, hands ChooseDisplay two lambdas as its probes, then reads the outcome from QT_QPA_PLATFORM
// and from the returned usable flag and message. The socket test takes the probe of
// SystemDisplayProbe and asks it about names in a temporary runtime directory. The variables must
// be in place before the call, because the names reach the code through the environment and not as
// arguments.
TEST(ChooseDisplay, TakesX11WhereItOpensWaylandWhereOnlyItIsThereAndSaysWhyWhereNothingIs) {
  using V = std::optional<QByteArray>;
  // A variable that is not set (nullopt) and one set to an empty string are separate rows, and
  // both count as no display.
  const V unset;
  const struct {
    V wayland, display, platform;
    bool x11_opens, socket_there;
    V expected;
    bool usable;
    const char* message;  // a part of it; empty: no message
  } cases[] = {
      // XWayland: X11 it is, also when the Wayland socket named is missing.
      {"wayland-0", ":0", unset, true, true, "xcb", true, ""},
      {"wayland-9", ":0", unset, true, false, "xcb", true, ""},
      // The user's choice stays, whatever the session offers.
      {"wayland-0", ":0", "wayland", false, false, "wayland", true, ""},
      {unset, unset, "offscreen", false, false, "offscreen", true, ""},
      // Plain X11: the toolkit's own default.
      {unset, ":0", unset, true, false, unset, true, ""},
      {"", ":0", unset, true, false, unset, true, ""},
      // Wayland alone.
      {"wayland-0", unset, unset, false, true, "wayland", true, ""},
      {"wayland-0", "", unset, false, true, "wayland", true, ""},
      // XWayland whose X display does not open (no authority file).
      {"wayland-0", ":0", unset, false, true, "wayland", true,
       "cannot open the X display \":0\"; the button shows as a Wayland window"},
      // Nothing to open.
      {unset, unset, unset, false, false, unset, false, "DISPLAY and WAYLAND_DISPLAY are unset"},
      {unset, ":5", unset, false, false, unset, false, "(cannot open the X display \":5\")"},
      {"wayland-9", unset, unset, false, false, unset, false, "(no Wayland display \"wayland-9\")"},
      {"wayland-9", ":5", unset, false, false, unset, false,
       "(cannot open the X display \":5\", no Wayland display \"wayland-9\")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.wayland.value_or("(unset)").constData() << " / "
                                    << c.display.value_or("(unset)").constData() << " / "
                                    << c.platform.value_or("(unset)").constData() << " / x11 "
                                    << c.x11_opens << " / socket " << c.socket_there);
    ScopedEnv wayland("WAYLAND_DISPLAY", c.wayland);
    ScopedEnv display("DISPLAY", c.display);
    ScopedEnv platform("QT_QPA_PLATFORM", c.platform);
    const DisplayChoice choice =
        ChooseDisplay({[&] { return c.x11_opens; }, [&] { return c.socket_there; }});
    // The choice is handed on through the environment. A row that expects nullopt had the variable
    // unset to begin with, and it must still be unset, not set to an empty string.
    if (c.expected) {
      EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), *c.expected);
    } else {
      EXPECT_FALSE(qEnvironmentVariableIsSet("QT_QPA_PLATFORM"));
    }
    EXPECT_EQ(choice.usable, c.usable);
    // An empty string's first character is the terminator, so such a row demands an empty message.
    // Other rows name just a fragment, which leaves the rest of the wording free.
    if (*c.message) {
      EXPECT_TRUE(choice.message.contains(QString::fromUtf8(c.message)))
          << choice.message.toStdString();
    } else {
      EXPECT_TRUE(choice.message.isEmpty()) << choice.message.toStdString();
    }
  }
}

TEST(ChooseDisplay, AsksTheSystemForTheWaylandSocket) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // A listening socket stands for the compositor's.
  const QByteArray socket_path = QFile::encodeName(dir.filePath(QStringLiteral("wayland-test")));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The comparison is strict so that one byte stays free: memcpy copies no terminator, and the
  // zeroed structure supplies it.
  ASSERT_LT(static_cast<size_t>(socket_path.size()), sizeof address.sun_path);
  std::memcpy(address.sun_path, socket_path.constData(), static_cast<size_t>(socket_path.size()));
  // Binding creates the socket's file in the directory, and that file is what the first and last
  // rows below refer to.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  QFile plain(dir.filePath(QStringLiteral("not-a-socket")));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  ScopedEnv runtime("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
  const DisplayProbe probe = SystemDisplayProbe();
  // A bare name is looked up in XDG_RUNTIME_DIR, while the last row gives an absolute path. A
  // plain file of the right name is not enough. One probe serves all four rows, so it has to read
  // WAYLAND_DISPLAY at each call.
  for (const auto& [name, there] : {std::pair<QByteArray, bool>{"wayland-test", true},
                                    {"not-a-socket", false},
                                    {"missing", false},
                                    {socket_path, true}}) {
    ScopedEnv wayland("WAYLAND_DISPLAY", name);
    EXPECT_EQ(probe.wayland_socket(), there) << name.constData();
  }
  ::close(fd);
}

}  // namespace
