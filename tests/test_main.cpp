// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/Application.h"
#include "platform/MediaPlayer.h"
#include "platform/SoundModule.h"

namespace {

// The status that tells ctest an entry was skipped (its SKIP_RETURN_CODE).
constexpr int kSkipped = 77;

// Collects every skipped test with the reason it gave, to be named again at
// the end, where ctest's summary sends the reader.
class SkipCollector : public ::testing::EmptyTestEventListener {
 public:
  // The name is taken when the test starts: asking for the current test
  // while a result is reported would wait for a lock the reporter holds.
  void OnTestStart(const ::testing::TestInfo& test) override {
    name_ = std::string(test.test_suite_name()) + "." + test.name();
  }
  void OnTestPartResult(const ::testing::TestPartResult& result) override {
    if (result.skipped()) skips_.push_back(name_ + ": " + result.message());
  }
  const std::vector<std::string>& skips() const { return skips_; }

 private:
  std::string name_;
  std::vector<std::string> skips_;
};

}  // namespace

// Creates the application object once for every test of the executable.
int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  ::testing::InitGoogleTest(&argc, argv);
  auto* skips = new SkipCollector;  // the listener list owns it
  ::testing::UnitTest::GetInstance()->listeners().Append(skips);
  TApplication app(argc, argv);
  // The test executables do not sit beside the sound engine module.
  SetAudioModulePath(BuiltSoundModule());
  // A file the player cannot play throws from Open() however loaded the
  // machine is; tests of a slow disk shorten this wait themselves.
  SetMediaOpenWaitMs(10000);
  const int result = RUN_ALL_TESTS();
  // A run that passed but skipped tests ends with the status ctest counts
  // as a skip, so that the skip shows in its summary; each is named with its
  // reason.
  if (result != 0 || skips->skips().empty()) return result;
  std::fflush(stdout);
  for (const std::string& skip : skips->skips()) std::printf("skipped: %s\n", skip.c_str());
  std::printf("skipped: %zu test(s); the others passed\n", skips->skips().size());
  return kSkipped;
}
