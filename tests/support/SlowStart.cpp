// SPDX-License-Identifier: GPL-3.0-or-later
// Loaded with LD_PRELOAD into a program: before anything of the program
// runs, waits TICKWELL_SLOW_START_MS milliseconds, as the loading of its
// libraries can take on a busy machine.
#include <stdlib.h>
#include <time.h>

namespace {

__attribute__((constructor)) void WaitBeforeTheProgram() {
  const char* value = getenv("TICKWELL_SLOW_START_MS");
  const long ms = value ? strtol(value, nullptr, 10) : 0;
  if (ms <= 0) return;
  struct timespec wait = {ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&wait, &wait) != 0) {
  }
}

}  // namespace
