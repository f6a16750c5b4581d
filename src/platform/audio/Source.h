// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

// Where a track's samples come from: a wave file or a MIDI synthesiser. Used
// by the track's reader thread only, so a source may read the disk and take
// its time; the audio callback never calls it.
class Source {
 public:
  virtual ~Source() = default;
  // Writes up to `frames` stereo float frames at the engine's rate into
  // `out` (overwriting) and returns how many it wrote; sets *end when the
  // sound has ended with them. Long work polls `cancelled` and may stop
  // early; the source is rewound before it is used again. Throws
  // SoundFormatError when the sound cannot be made after all.
  virtual int Render(float* out, int frames, bool* end, const std::function<bool()>& cancelled) = 0;
  // Back to the beginning.
  virtual void Rewind() = 0;
};

// The engine's output: float stereo frames at this rate.
constexpr int kEngineRate = 44100;
