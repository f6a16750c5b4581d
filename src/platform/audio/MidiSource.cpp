// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/MidiSource.h"

#include <fluidsynth.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/audio/SoundFormatError.h"

namespace {

// The synthesiser's reverb dies away within this time after the last voice.
constexpr int kSynthTailFrames = kEngineRate;
// How long the notes let go at the end of the file may sound on: a play
// ends this long after the file's end at the latest. Its last stretch fades.
constexpr int kReleaseTailFrames = 2 * kEngineRate;
constexpr int kFadeFrames = kEngineRate / 20;
// Controllers of the pedals.
constexpr int kSustainPedal = 64;
constexpr int kSostenutoPedal = 66;
constexpr int kSoftPedal = 67;
// Events sent between two looks at `cancelled`.
constexpr int kEventsBetweenPolls = 4096;

// General MIDI sound fonts, most preferred first.
const char* const kSoundFonts[] = {
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf3/default-GM.sf3",
};

bool IsFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The font belongs to a holder synthesiser that lives as long as the font;
// the players' synthesisers borrow it and give it back before they go.
std::mutex font_mutex;
fluid_settings_t* holder_settings = nullptr;
fluid_synth_t* holder = nullptr;
fluid_sfont_t* font = nullptr;

// The synthesisers share the font, and starting or ending a voice, or adding
// the font to a synthesiser, writes to it without a lock of the library's
// own (each synthesiser is made without one): every reader renders its MIDI
// under this lock, so two MIDI sounds at once never touch the font together.
std::mutex synth_mutex;

}  // namespace

fluid_sfont_t* SharedSoundFont() {
  std::lock_guard<std::mutex> lock(font_mutex);
  if (font) return font;
  fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
  fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
  fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
  std::string chosen;
  if (const char* env = std::getenv("SDL_SOUNDFONTS")) {
    chosen = env;
    chosen = chosen.substr(0, chosen.find(':'));
  }
  if (!IsFile(chosen)) {
    chosen.clear();
    for (const char* f : kSoundFonts) {
      if (IsFile(f)) {
        chosen = f;
        break;
      }
    }
  }
  if (chosen.empty()) return nullptr;
  if (!holder) {
    holder_settings = new_fluid_settings();
    holder = new_fluid_synth(holder_settings);
    if (!holder) return nullptr;
  }
  const int id = fluid_synth_sfload(holder, chosen.c_str(), 0);
  if (id != FLUID_FAILED) font = fluid_synth_get_sfont_by_id(holder, id);
  return font;
}

void FreeSharedSoundFont() {
  std::lock_guard<std::mutex> lock(font_mutex);
  if (holder) delete_fluid_synth(holder);
  if (holder_settings) delete_fluid_settings(holder_settings);
  holder = nullptr;
  holder_settings = nullptr;
  font = nullptr;
}

MidiSource::MidiSource(ParsedMidi midi) : midi_(std::move(midi)) {}

MidiSource::~MidiSource() {
  if (!synth_) return;
  std::lock_guard<std::mutex> lock(synth_mutex);
  if (font_) fluid_synth_remove_sfont(synth_, font_);
  delete_fluid_synth(synth_);
  delete_fluid_settings(settings_);
}

void MidiSource::Prepare() {
  fluid_sfont_t* shared = SharedSoundFont();
  if (!shared) throw SoundFormatError("no General MIDI sound font could be loaded");
  fluid_settings_t* settings = new_fluid_settings();
  fluid_settings_setnum(settings, "synth.sample-rate", kEngineRate);
  fluid_settings_setint(settings, "synth.threadsafe-api", 0);
  fluid_synth_t* synth = new_fluid_synth(settings);
  if (!synth) {
    delete_fluid_settings(settings);
    throw SoundFormatError("cannot make a synthesiser");
  }
  fluid_synth_add_sfont(synth, shared);
  settings_ = settings;
  synth_ = synth;
  font_ = shared;
}

int MidiSource::Render(float* out, int frames, bool* end, const std::function<bool()>& cancelled) {
  std::lock_guard<std::mutex> lock(synth_mutex);
  if (!synth_) Prepare();
  *end = false;
  std::fill(out, out + 2 * frames, 0.0f);
  int done = 0;
  const auto& events = midi_.events;
  const std::int64_t last_frame = midi_.end_frame + kReleaseTailFrames;
  int sent = 0;
  while (done < frames) {
    while (next_ < events.size() && events[next_].frame <= pos_) {
      Send(events[next_++]);
      if (++sent % kEventsBetweenPolls == 0 && cancelled()) return done;
    }
    const bool past_end = next_ >= events.size() && pos_ >= midi_.end_frame;
    // The file ends where its last track ends: whatever a note or a pedal
    // still holds is let go there, and only the release sounds on.
    if (past_end && !released_) ReleaseAll();
    const int voices = fluid_synth_get_active_voice_count(synth_);
    if (past_end && (voices == 0 || pos_ >= last_frame)) {
      *end = true;
      return done;
    }
    const std::int64_t until =
        next_ < events.size() ? events[next_].frame : past_end ? last_frame : midi_.end_frame;
    int n = frames - done;
    if (until > pos_) n = static_cast<int>(std::min<std::int64_t>(n, until - pos_));
    quiet_ = voices > 0 ? 0 : quiet_ + n;
    // After the last voice and its reverb, silence costs nothing.
    if (quiet_ < kSynthTailFrames) {
      float* at = out + 2 * done;
      fluid_synth_write_float(synth_, n, at, 0, 2, at, 1, 2);
      // A release still sounding when the tail is over fades out rather
      // than stopping with a click.
      for (int i = 0; i < n && past_end; ++i) {
        const std::int64_t left = last_frame - (pos_ + i);
        if (left >= kFadeFrames) continue;
        const float gain = static_cast<float>(left) / kFadeFrames;
        at[2 * i] *= gain;
        at[2 * i + 1] *= gain;
      }
    }
    pos_ += n;
    done += n;
  }
  return done;
}

void MidiSource::ReleaseAll() {
  released_ = true;
  const int channels = fluid_synth_count_midi_channels(synth_);
  for (int chan = 0; chan < channels; ++chan) {
    fluid_synth_cc(synth_, chan, kSustainPedal, 0);
    fluid_synth_cc(synth_, chan, kSostenutoPedal, 0);
    fluid_synth_cc(synth_, chan, kSoftPedal, 0);
    fluid_synth_all_notes_off(synth_, chan);
  }
}

void MidiSource::Rewind() {
  pos_ = 0;
  next_ = 0;
  quiet_ = 0;
  released_ = false;
  if (!synth_) return;
  std::lock_guard<std::mutex> lock(synth_mutex);
  fluid_synth_system_reset(synth_);
}

void MidiSource::Send(const MidiEvent& e) {
  const int chan = e.status & 0x0F;
  quiet_ = 0;
  switch (e.status & 0xF0) {
    case 0x80:
      fluid_synth_noteoff(synth_, chan, e.d1);
      break;
    case 0x90:
      if (e.d2)
        fluid_synth_noteon(synth_, chan, e.d1, e.d2);
      else
        fluid_synth_noteoff(synth_, chan, e.d1);
      break;
    case 0xA0:
      fluid_synth_key_pressure(synth_, chan, e.d1, e.d2);
      break;
    case 0xB0:
      fluid_synth_cc(synth_, chan, e.d1, e.d2);
      break;
    case 0xC0:
      fluid_synth_program_change(synth_, chan, e.d1);
      break;
    case 0xD0:
      fluid_synth_channel_pressure(synth_, chan, e.d1);
      break;
    case 0xE0:
      fluid_synth_pitch_bend(synth_, chan, e.d1 | (e.d2 << 7));
      break;
    case 0xF0:
      fluid_synth_sysex(synth_, midi_.sysex.data() + e.sysex_at, static_cast<int>(e.sysex_len),
                        nullptr, nullptr, nullptr, 0);
      break;
    default:
      break;
  }
}
