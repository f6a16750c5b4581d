// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

#include "platform/audio/Source.h"
#include "platform/audio/WaveHeader.h"

class SoundFile;

// A wave file's samples, read a block at a time from the file (PCM, float,
// µ-law, A-law: any size) or decoded whole by SDL (compressed forms, up to
// 16 MiB), converted to the engine's rate and layout. Float samples that are
// no numbers play as silence, those beyond full scale as full scale. A read
// that fails (the file cut short while it plays, EIO) ends the sound there. Throws
// SoundFormatError for a compressed file that is too large or undecodable.
std::unique_ptr<Source> MakeWaveSource(std::shared_ptr<SoundFile> file, const WaveHeader& header);
