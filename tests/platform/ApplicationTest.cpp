#include <gtest/gtest.h>

#include <QByteArray>
#include <optional>

#include "platform/Application.h"

namespace {

// Sets or removes an environment variable for one test and puts the old
// value back afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<QByteArray> value) : name_(name) {
    if (qEnvironmentVariableIsSet(name)) old_ = qgetenv(name);
    Set(value);
  }
  ~ScopedEnv() { Set(old_); }

 private:
  void Set(const std::optional<QByteArray>& value) {
    if (value)
      qputenv(name_, *value);
    else
      qunsetenv(name_);
  }
  const char* name_;
  std::optional<QByteArray> old_;
};

TEST(PreferX11UnderXWayland, ChoosesXcbOnlyWhereBothDisplaysAreThereAndNothingWasChosen) {
  using V = std::optional<QByteArray>;
  const struct {
    V wayland, display, platform;
    V expected;
  } cases[] = {
      {"wayland-0", ":0", std::nullopt, "xcb"},                 // XWayland: X11 it is
      {"wayland-0", ":0", "wayland", "wayland"},                // the user's choice stays
      {"wayland-0", ":0", "offscreen", "offscreen"},            //
      {"wayland-0", std::nullopt, std::nullopt, std::nullopt},  // Wayland alone
      {"wayland-0", "", std::nullopt, std::nullopt},            //
      {std::nullopt, ":0", std::nullopt, std::nullopt},         // plain X11
      {"", ":0", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.wayland.value_or("(unset)").constData() << " / "
                                    << c.display.value_or("(unset)").constData() << " / "
                                    << c.platform.value_or("(unset)").constData());
    ScopedEnv wayland("WAYLAND_DISPLAY", c.wayland);
    ScopedEnv display("DISPLAY", c.display);
    ScopedEnv platform("QT_QPA_PLATFORM", c.platform);
    PreferX11UnderXWayland();
    if (c.expected)
      EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), *c.expected);
    else
      EXPECT_FALSE(qEnvironmentVariableIsSet("QT_QPA_PLATFORM"));
  }
}

}  // namespace
