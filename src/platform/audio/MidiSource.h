// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/audio/MidiParser.h"
#include "platform/audio/Source.h"

struct _fluid_hashtable_t;
struct _fluid_synth_t;
struct _fluid_sfont_t;

// A MIDI file played by a fluidsynth synthesiser of its own that borrows the
// shared General MIDI sound font. The synthesiser is made at the first
// Render (on the reader thread); a silent stretch of any length, after the
// last voice and its reverb, costs no synthesis. The play ends where the
// file's last track ends: notes and pedals still held there are let go, and
// their release sounds for 2 s at most.
class MidiSource : public Source {
 public:
  explicit MidiSource(ParsedMidi midi);
  ~MidiSource() override;
  int Render(float* out, int frames, bool* end, const std::function<bool()>& cancelled) override;
  void Rewind() override;

 private:
  void Prepare();
  void Send(const MidiEvent& e);
  void ReleaseAll();

  ParsedMidi midi_;
  _fluid_hashtable_t* settings_ = nullptr;
  _fluid_synth_t* synth_ = nullptr;
  _fluid_sfont_t* font_ = nullptr;
  std::int64_t pos_ = 0;
  std::size_t next_ = 0;
  std::int64_t quiet_ = 0;
  bool released_ = false;  // the notes and pedals have been let go at the end
};

// The sound font every synthesiser shares: loaded once, by whoever needs it
// first; a font that failed to load is tried again by the next caller.
// Thread-safe. Null when no General MIDI sound font can be loaded.
_fluid_sfont_t* SharedSoundFont();
// Frees the font; only when no synthesiser borrows it any more.
void FreeSharedSoundFont();
