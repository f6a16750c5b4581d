// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One event of a Standard MIDI File, timed in output frames.
struct MidiEvent {
  std::int64_t frame;  // output frame at which it sounds
  std::uint8_t status, d1, d2;
  std::uint32_t sysex_at = 0, sysex_len = 0;  // into ParsedMidi::sysex
};

struct ParsedMidi {
  std::vector<MidiEvent> events;  // in time order
  std::vector<char> sysex;        // system-exclusive bodies, without F0 and F7
  std::int64_t end_frame = 0;     // where the last track ends (its end-of-track event or last event)
};

// Parses a Standard MIDI File into events timed in frames at `rate`.
// Tempo changes are applied; meta events other than tempo are dropped.
// Throws SoundFormatError for what is no MIDI file or holds no note. A track
// cut short keeps what came before the cut.
ParsedMidi ParseMidi(const unsigned char* data, std::size_t size, int rate);
