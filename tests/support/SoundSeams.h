// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include "platform/audio/EngineSeams.h"

// The test seams of the program's sound engine: the module at `module_path`
// (the path given to SetAudioModulePath) is loaded as the program loads it,
// then asked for its test entry, so the seams act on the engine the players
// use. Throws std::runtime_error when the module or its entry is missing or
// of another version.
audio::EngineSeams& SoundSeams(const QString& module_path);

// The raw entry of the module at `module_path` (already loaded) for the given
// version: what the module answers a caller of another version.
audio::EngineSeams* AskSoundSeams(const QString& module_path, int api_version);
