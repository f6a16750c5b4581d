// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/MidiParser.h"
#include "platform/audio/SoundFormatError.h"

namespace {

// At 960 frames a second and the default tempo (120 beats a minute) with 480
// ticks a quarter note, one tick is one frame.
constexpr int kFrameRate = 960;

// Most significant byte first, the byte order of lengths in a MIDI file: Be32(100) gives 00 00 00
// 64.
QByteArray Be32(quint32 v) {
  QByteArray out;
  for (int shift : {24, 16, 8, 0}) out.append(static_cast<char>((v >> shift) & 0xFF));
  return out;
}

// A file with the given header fields and chunks.
QByteArray Smf(int tracks, const QList<QByteArray>& chunks) {
  // The tag, a header length of 6 and format 1. The track count that follows is written as given
  // and not checked against the chunks, so a case can put an extra chunk beside the one track it
  // declares.
  QByteArray out = QByteArray::fromHex("4d54686400000006") + QByteArray::fromHex("0001");
  out.append(static_cast<char>(tracks >> 8)).append(static_cast<char>(tracks & 0xFF));
  out.append(QByteArray::fromHex("01e0"));
  for (const QByteArray& c : chunks) out.append(c);
  return out;
}
// The length is taken from the decoded bytes and so matches the body; a case that needs a false
// length builds its chunk by hand, as `cut` does. fromHex skips characters that are not hex
// digits, so a typing slip in a body changes the bytes without an error.
QByteArray Track(const char* hex) {
  const QByteArray body = QByteArray::fromHex(hex);
  return "MTrk" + Be32(static_cast<quint32>(body.size())) + body;
}

// An expected event. The frame counts from the start of the file, not from the event before, and
// the status byte keeps the channel in its low four bits.
struct Ev {
  std::int64_t frame;
  int status, d1, d2;
};

TEST(MidiParserTest, TableOfFiles) {
  struct Case {
    const char* name;
    QByteArray file;
    std::optional<std::vector<Ev>> events;  // none: refused
    // May lie after the last event, since a track can end in silence. Refused files leave it at 0,
    // and it is not looked at for them.
    std::int64_t end_frame = 0;
  };
  // The first track claims 100 bytes; the file ends after 6 of them.
  const QByteArray cut = Smf(1, {"MTrk" + Be32(100) + QByteArray::fromHex("00903c640080")});
  // Times in the tracks are deltas of seven bits a byte, with the top bit set on all but the last
  // byte. So 82 00 is 2 * 128 = 256 ticks, and a track whose last event is at 32 ends at 288; 8f
  // 00 is 1920, which after 16 gives 1936. ff ff ff 7f is the largest value four bytes hold.
  // Events of the same frame are expected in the order of their tracks.
  const Case cases[] = {
      {"running status",
       Smf(1, {Track("00903c64" "603e64" "00803c40" "00ff2f00")}),
       std::vector<Ev>{{0, 0x90, 0x3c, 0x64}, {96, 0x90, 0x3e, 0x64}, {96, 0x80, 0x3c, 0x40}},
       96},
      {"meta events dropped, tempo applied",
       // A name, then 1 000 000 us a quarter note: a tick is two frames.
       Smf(1, {Track("00ff03046e616d65" "00ff51030f4240" "00903c64" "30803c40" "00ff2f00")}),
       std::vector<Ev>{{0, 0x90, 0x3c, 0x64}, {96, 0x80, 0x3c, 0x40}},
       96},
      {"enormous delta",
       Smf(1, {Track("00903c64" "ffffff7f803c40")}),
       std::vector<Ev>{{0, 0x90, 0x3c, 0x64}, {0x0FFFFFFF, 0x80, 0x3c, 0x40}},
       0x0FFFFFFF},
      {"two tracks merged in time order",
       Smf(2, {Track("00903c64" "20803c40"), Track("10904064" "20804040")}),
       std::vector<Ev>{{0, 0x90, 0x3c, 0x64}, {16, 0x90, 0x40, 0x64}, {32, 0x80, 0x3c, 0x40},
                       {48, 0x80, 0x40, 0x40}},
       48},
      // A file ends where its last track ends: its end-of-track event, or
      // else its last whole event.
      {"tracks that end at different times",
       Smf(2, {Track("00903c64" "64ff2f00"), Track("00904064" "20804040" "8200ff2f00")}),
       std::vector<Ev>{{0, 0x90, 0x3c, 0x64}, {0, 0x90, 0x40, 0x64}, {32, 0x80, 0x40, 0x40}},
       288},
      {"a track without an end-of-track ends with its last event",
       Smf(1, {Track("00903c64" "7fb00100")}),
       std::vector<Ev>{{0, 0x90, 0x3c, 0x64}, {127, 0xb0, 0x01, 0x00}}, 127},
      {"a time with no event after it ends nothing",
       Smf(1, {Track("00903c64" "10803c40" "8f00")}),
       std::vector<Ev>{{0, 0x90, 0x3c, 0x64}, {16, 0x80, 0x3c, 0x40}}, 16},
      {"silence up to the end-of-track counts",
       Smf(1, {Track("00903c64" "10803c40" "8f00ff2f00")}),
       std::vector<Ev>{{0, 0x90, 0x3c, 0x64}, {16, 0x80, 0x3c, 0x40}}, 1936},
      {"a track cut short keeps what came before the cut", cut,
       std::vector<Ev>{{0, 0x90, 0x3c, 0x64}}, 0},
      {"an unknown chunk before the track is skipped",
       Smf(1, {"XFIH" + Be32(4) + QByteArray("junk"), Track("00903c64")}),
       std::vector<Ev>{{0, 0x90, 0x3c, 0x64}}, 0},
      {"garbage after the header", Smf(1, {QByteArray(64, '\x7f')}), std::nullopt},
      {"a data byte before any status", Smf(1, {Track("003c64")}), std::nullopt},
      {"no note", Smf(1, {Track("00c000" "00ff2f00")}), std::nullopt},
      {"a note-on of velocity 0 is no note", Smf(1, {Track("00903c00")}), std::nullopt},
      {"a length of more than four bytes", Smf(1, {Track("00903c64" "ffffffff7f803c40")}),
       std::nullopt},
      {"no header", QByteArray("MTrk\0\0\0\0", 8), std::nullopt},
      {"a header that claims more than the file", QByteArray::fromHex("4d546864000000ff00000001"),
       std::nullopt},
      {"no ticks a quarter note", QByteArray::fromHex("4d54686400000006000000010000") +
                                      Track("00903c64"),
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto* data = reinterpret_cast<const unsigned char*>(c.file.constData());
    const auto size = static_cast<std::size_t>(c.file.size());
    // A refused file has no result to compare, and `c.events` must not be dereferenced below when
    // it is empty.
    if (!c.events) {
      EXPECT_THROW(ParseMidi(data, size, kFrameRate), SoundFormatError);
      continue;
    }
    const ParsedMidi midi = ParseMidi(data, size, kFrameRate);
    // Fatal, because the loop indexes both lists with the same `i` and would run past the end of a
    // shorter expected list. A failure here also ends the test for the cases that follow.
    ASSERT_EQ(midi.events.size(), c.events->size());
    for (std::size_t i = 0; i < midi.events.size(); ++i) {
      const MidiEvent& got = midi.events[i];
      const Ev& want = (*c.events)[i];
      // Times pass through seconds: a frame either way is the same time.
      EXPECT_NEAR(got.frame, want.frame, 1) << i;
      // Only times have a tolerance; the status and data bytes must match exactly.
      EXPECT_EQ(got.status, want.status) << i;
      EXPECT_EQ(got.d1, want.d1) << i;
      EXPECT_EQ(got.d2, want.d2) << i;
    }
    EXPECT_NEAR(midi.end_frame, c.end_frame, 1);
  }
}

// The message is f0, a length of 5, then 7e 7f 09 01 f7. Four bytes are expected back: the leading
// f0, the length and the closing f7 are not part of the body. The note after it is needed, since a
// file without any note is refused.
TEST(MidiParserTest, SystemExclusiveBodiesAreKeptWithoutTheirFrame) {
  const QByteArray file = Smf(1, {Track("00f0057e7f0901f7" "00903c64")});
  const ParsedMidi midi = ParseMidi(reinterpret_cast<const unsigned char*>(file.constData()),
                                    static_cast<std::size_t>(file.size()), kFrameRate);
  // Fatal, since the first event is read next.
  ASSERT_EQ(midi.events.size(), 2u);
  EXPECT_EQ(midi.events[0].status, 0xF0);
  // The body lies in the buffer `midi.sysex`, and the event holds only its offset and length. The
  // comparison goes by length, so a body left with its f7 would fail.
  EXPECT_EQ(std::string(midi.sysex.data() + midi.events[0].sysex_at, midi.events[0].sysex_len),
            std::string("\x7e\x7f\x09\x01", 4));
}

}  // namespace
