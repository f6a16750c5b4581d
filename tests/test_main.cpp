#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/Application.h"
#include "platform/MediaPlayer.h"
#include "platform/SoundModule.h"

// Creates the application object once for every test of the executable.
int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen"
                                                                  : qgetenv("QT_QPA_PLATFORM"));
  ::testing::InitGoogleTest(&argc, argv);
  TApplication app(argc, argv);
  // The test executables do not sit beside the sound engine module.
  SetAudioModulePath(BuiltExeDir() + QStringLiteral("tickwell_audio.so"));
  // A file the player cannot play throws from Open() however loaded the
  // machine is; tests of a slow disk shorten this wait themselves.
  SetMediaOpenWaitMs(10000);
  return RUN_ALL_TESTS();
}
