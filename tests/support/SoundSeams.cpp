// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/SoundSeams.h"

#include <dlfcn.h>

#include <QFile>
#include <stdexcept>
#include <string>

#include "platform/SoundModule.h"

// Finds the loaded sound module by its path, looks up its test entry and asks that for the seams
// of one API version. AskSoundSeams() passes a null answer on, while SoundSeams() turns it into an
// exception.
audio::EngineSeams* AskSoundSeams(const QString& module_path, int api_version) {
  // The module the program loaded: this only finds it (and keeps it loaded,
  // as the program does).
  void* handle =
      ::dlopen(QFile::encodeName(module_path).constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  if (!handle) throw std::runtime_error("the sound module is not loaded: " + module_path.toStdString());
  using Entry = audio::EngineSeams* (*)(int);
  auto entry = reinterpret_cast<Entry>(::dlsym(handle, "tickwell_audio_test_seams"));
  if (!entry) throw std::runtime_error("the sound module has no test entry");
  return entry(api_version);
}

audio::EngineSeams& SoundSeams(const QString& module_path) {
  // Has to come first: with RTLD_NOLOAD, dlopen gives a null handle for a module that is not
  // loaded yet.
  SoundModule::Process().Engine();
  audio::EngineSeams* seams = AskSoundSeams(module_path, audio::kApiVersion);
  if (!seams) throw std::runtime_error("the sound module is of another version");
  return *seams;
}
