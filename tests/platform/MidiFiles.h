// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Small MIDI files for the sound tests, made where they are used.

#include <QByteArray>
#include <QList>
#include <vector>

// A Standard MIDI File (format 1, 480 ticks a quarter note) of the tracks
// given, each as its events in hex.
inline QByteArray MidiWithTracks(const QList<QByteArray>& tracks_hex) {
  QByteArray out = QByteArray::fromHex("4d54686400000006") + QByteArray::fromHex("0001");
  out.append(static_cast<char>(tracks_hex.size() >> 8))
      .append(static_cast<char>(tracks_hex.size() & 0xFF));
  out.append(QByteArray::fromHex("01e0"));
  for (const QByteArray& hex : tracks_hex) {
    const QByteArray track = QByteArray::fromHex(hex);
    out.append("MTrk");
    for (int shift : {24, 16, 8, 0}) out.append(static_cast<char>((track.size() >> shift) & 0xFF));
    out.append(track);
  }
  return out;
}

// MIDI files that end with something still sounding: at 480 ticks a quarter
// note and 120 beats a minute, 960 ticks (87 40) are a second. Each file
// ends where its last track ends.
struct MidiEnd {
  const char* name;
  QByteArray file;
  int ends_ms;  // where the last track ends
};
inline std::vector<MidiEnd> MidiEnds() {
  return {
      {"an organ note never released", MidiWithTracks({"00c013" "00903c64" "8740ff2f00"}), 1000},
      {"a piano note under the sustain pedal, never lifted",
       MidiWithTracks({"00c000" "00b0407f" "00903c64" "8140803c40" "8600ff2f00"}), 1000},
      {"a track without an end-of-track, its last event a second in",
       MidiWithTracks({"00c013" "00903c64" "8740b00100"}), 1000},
      {"tracks that end at different times, the last after 1.5 s",
       MidiWithTracks({"00c013" "00903c64" "8360ff2f00", "00c113" "00914064" "8b20ff2f00"}),
       1500},
  };
}
