// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/MidiParser.h"

#include <algorithm>
#include <cstring>

#include "platform/audio/SoundFormatError.h"

namespace {

std::uint32_t ReadVlq(const unsigned char*& p, const unsigned char* end) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    if (p >= end) throw SoundFormatError("MIDI data cut short");
    const unsigned char b = *p++;
    v = (v << 7) | (b & 0x7F);
    if (!(b & 0x80)) return v;
  }
  throw SoundFormatError("bad MIDI length");
}

}  // namespace

ParsedMidi ParseMidi(const unsigned char* data, std::size_t size, int rate) {
  const auto* end = data + size;
  if (size < 14 || std::memcmp(data, "MThd", 4) != 0) throw SoundFormatError("no MIDI header");
  const std::uint32_t header_len = (data[4] << 24) | (data[5] << 16) | (data[6] << 8) | data[7];
  if (header_len < 6 || header_len > size - 8)
    throw SoundFormatError("bad MIDI header");
  const int tracks = (data[10] << 8) | data[11];
  const int division = (data[12] << 8) | data[13];
  double seconds_per_tick_base = 0;  // with SMPTE timing, fixed
  int ticks_per_quarter = 0;
  if (division & 0x8000) {
    const int fps = -static_cast<signed char>(division >> 8);
    const int sub = division & 0xFF;
    if (fps <= 0 || sub <= 0) throw SoundFormatError("bad MIDI timing");
    seconds_per_tick_base = 1.0 / (fps * sub);
  } else {
    ticks_per_quarter = division;
    if (ticks_per_quarter == 0) throw SoundFormatError("bad MIDI timing");
  }

  // Events are gathered in place, timed in ticks (in `frame`) with tempo
  // changes among them (tempo in `sysex_at`), then timed in frames where
  // they lie: a file of 8 MiB may hold nearly three million of them.
  ParsedMidi out;
  std::vector<MidiEvent>& raw = out.events;
  raw.reserve(size / 3);  // an event mostly takes 3 bytes or more
  std::uint64_t last_tick = 0;
  const unsigned char* p = data + 8 + header_len;
  int found = 0;
  constexpr std::uint8_t kTempo = 0xFF;  // marks a tempo change while gathering
  while (found < tracks && end - p >= 8) {
    const std::uint32_t len = (p[4] << 24) | (p[5] << 16) | (p[6] << 8) | p[7];
    const bool is_track = std::memcmp(p, "MTrk", 4) == 0;
    p += 8;
    if (len > static_cast<std::uint32_t>(end - p)) {
      if (!is_track) break;
    }
    const unsigned char* q = p;
    const unsigned char* track_end = p + std::min<std::int64_t>(len, end - p);
    p = track_end;
    if (!is_track) continue;
    ++found;
    std::uint64_t tick = 0;
    // A track ends with its end-of-track event, or else with its last whole
    // event: a time with no event after it (a file cut there) ends nothing.
    std::uint64_t track_end_tick = 0;
    std::uint8_t running = 0;
    while (q < track_end) {
      tick += ReadVlq(q, track_end);
      if (q >= track_end) break;
      std::uint8_t status = *q;
      if (status & 0x80) {
        ++q;
      } else {
        if (!running) throw SoundFormatError("MIDI data without status");
        status = running;
      }
      if (status == 0xFF) {
        if (q >= track_end) break;
        const std::uint8_t type = *q++;
        const std::uint32_t n = ReadVlq(q, track_end);
        if (n > static_cast<std::uint32_t>(track_end - q)) break;
        if (type == 0x51 && n == 3 && ticks_per_quarter) {
          raw.push_back({static_cast<std::int64_t>(tick), kTempo, 0, 0,
                         static_cast<std::uint32_t>((q[0] << 16) | (q[1] << 8) | q[2])});
        }
        q += n;
        track_end_tick = tick;
        if (type == 0x2F) break;
        continue;
      }
      if (status == 0xF0 || status == 0xF7) {
        const std::uint32_t n = ReadVlq(q, track_end);
        if (n > static_cast<std::uint32_t>(track_end - q)) break;
        if (status == 0xF0 && n > 0) {
          // fluidsynth takes the message without its F0 and F7.
          const std::uint32_t body = q[n - 1] == 0xF7 ? n - 1 : n;
          raw.push_back({static_cast<std::int64_t>(tick), 0xF0, 0, 0,
                         static_cast<std::uint32_t>(out.sysex.size()), body});
          out.sysex.insert(out.sysex.end(), q, q + body);
        }
        q += n;
        track_end_tick = tick;
        continue;
      }
      if (status >= 0xF0) throw SoundFormatError("bad MIDI event");
      running = status;
      const int kind = status & 0xF0;
      const int needs = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
      if (track_end - q < needs) break;
      const std::uint8_t d1 = q[0] & 0x7F;
      const std::uint8_t d2 = needs == 2 ? (q[1] & 0x7F) : 0;
      q += needs;
      raw.push_back({static_cast<std::int64_t>(tick), status, d1, d2});
      track_end_tick = tick;
    }
    last_tick = std::max(last_tick, track_end_tick);
  }
  if (found == 0) throw SoundFormatError("no MIDI track");

  const auto by_tick = [](const MidiEvent& a, const MidiEvent& b) { return a.frame < b.frame; };
  // One track is in order already; several are merged.
  if (!std::is_sorted(raw.begin(), raw.end(), by_tick))
    std::stable_sort(raw.begin(), raw.end(), by_tick);
  // Times are summed in seconds; a delta of any size only makes a large
  // number, kept below what a frame counter can hold.
  constexpr double kMaxSeconds = 1e12;
  double seconds = 0;
  std::uint64_t at_tick = 0;
  double seconds_per_tick =
      ticks_per_quarter ? 0.5 / ticks_per_quarter : seconds_per_tick_base;  // 120 bpm
  const auto frame_at = [&](std::uint64_t tick) {
    const double s = std::min(kMaxSeconds, seconds + (tick - at_tick) * seconds_per_tick);
    return static_cast<std::int64_t>(s * rate);
  };
  bool any_note = false;
  std::size_t kept = 0;
  for (const MidiEvent& e : raw) {
    const auto tick = static_cast<std::uint64_t>(e.frame);
    if (e.status == kTempo) {
      seconds = std::min(kMaxSeconds, seconds + (tick - at_tick) * seconds_per_tick);
      at_tick = tick;
      seconds_per_tick = e.sysex_at / 1e6 / ticks_per_quarter;
      continue;
    }
    if ((e.status & 0xF0) == 0x90 && e.d2 > 0) any_note = true;
    MidiEvent& timed = raw[kept++];  // never ahead of `e`
    timed = e;
    timed.frame = frame_at(tick);
  }
  raw.resize(kept);
  if (!any_note) throw SoundFormatError("no note in the MIDI file");
  out.end_frame = frame_at(last_tick);
  return out;
}

