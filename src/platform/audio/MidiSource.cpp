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
  int sent = 0;
  while (done < frames) {
    while (next_ < events.size() && events[next_].frame <= pos_) {
      Send(events[next_++]);
      if (++sent % kEventsBetweenPolls == 0 && cancelled()) return done;
    }
    const std::int64_t until = next_ < events.size() ? events[next_].frame : midi_.end_frame;
    int n = frames - done;
    if (until > pos_) n = static_cast<int>(std::min<std::int64_t>(n, until - pos_));
    const int voices = fluid_synth_get_active_voice_count(synth_);
    quiet_ = voices > 0 ? 0 : quiet_ + n;
    if (next_ >= events.size() && pos_ >= midi_.end_frame && voices == 0) {
      *end = true;
      return done;
    }
    // After the last voice and its reverb, silence costs nothing.
    if (quiet_ < kSynthTailFrames)
      fluid_synth_write_float(synth_, n, out + 2 * done, 0, 2, out + 2 * done, 1, 2);
    pos_ += n;
    done += n;
  }
  return done;
}

void MidiSource::Rewind() {
  pos_ = 0;
  next_ = 0;
  quiet_ = 0;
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
