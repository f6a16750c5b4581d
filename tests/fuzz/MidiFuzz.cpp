// SPDX-License-Identifier: GPL-3.0-or-later
// The MIDI parser on any bytes: it refuses with SoundFormatError or gives
// events the synthesiser can take, in time order, within the file's length.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "platform/audio/MidiParser.h"
#include "platform/audio/SoundFormatError.h"
#include "platform/audio/Source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ParsedMidi midi;
  try {
    midi = ParseMidi(data, size, kEngineRate);
  } catch (const SoundFormatError&) {
    return 0;
  }
  bool any_note = false;
  std::int64_t last = 0;
  for (const MidiEvent& e : midi.events) {
    FUZZ_CHECK(e.frame >= last);
    FUZZ_CHECK(e.frame <= midi.end_frame);
    last = e.frame;
    if (e.status == 0xF0) {
      FUZZ_CHECK(e.sysex_at <= midi.sysex.size());
      FUZZ_CHECK(e.sysex_len <= midi.sysex.size() - e.sysex_at);
      continue;
    }
    // Channel messages only: meta events (and the parser's own tempo marks)
    // never reach the synthesiser.
    FUZZ_CHECK(e.status >= 0x80 && e.status <= 0xEF);
    FUZZ_CHECK(e.d1 <= 0x7F && e.d2 <= 0x7F);
    if ((e.status & 0xF0) == 0x90 && e.d2 > 0) any_note = true;
  }
  FUZZ_CHECK(any_note);
  return 0;
}
