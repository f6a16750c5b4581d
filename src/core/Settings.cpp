// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Settings.h"

#include <algorithm>
#include <exception>
#include <initializer_list>
#include <limits>
#include <variant>

#include "core/Locations.h"
#include "core/SharedState.h"
#include "platform/Clock.h"
#include "platform/Color.h"
#include "platform/IniFile.h"

namespace {

// Where a key's value lives; its type decides the stored form (Boolean,
// integer, colour, string, time of day).
using Field =
    std::variant<std::int32_t SharedState::*, std::int16_t SharedState::*, TColor SharedState::*,
                 QString SharedState::*, std::int32_t ButtonPlacement::*, bool ButtonPlacement::*,
                 bool Talarm::*, std::int32_t Talarm::*, TDateTime Talarm::*, QString Talarm::*>;

// One key of tickwell.ini. A key without a section lives in every slot's
// section (SlotSection). Its default is the field's value in a newly made
// record (SharedState.h, ButtonPlacement); a path's default is a data file.
struct Key {
  const char* section;    // UTF-8; nullptr for slot keys
  const char* key;        // a time of day: the hour key
  const char* key2;       // a time of day: the minute key
  const char* file_name;  // paths: the data file of the default
  std::int32_t min;       // integers are clamped to min..max when read
  std::int32_t max;
  Field field;
};

constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();

// The kinds of the table below.
constexpr Key Plain(const char* s, const char* k, Field f) {
  return {s, k, nullptr, nullptr, kIntMin, kIntMax, f};
}
constexpr Key Bounded(const char* s, const char* k, Field f, std::int32_t min, std::int32_t max) {
  return {s, k, nullptr, nullptr, min, max, f};
}
constexpr Key Path(const char* s, const char* k, const char* file_name, Field f) {
  return {s, k, nullptr, file_name, 0, 0, f};
}
constexpr Key Time(const char* s, const char* hour_key, const char* minute_key, Field f) {
  return {s, hour_key, minute_key, nullptr, 0, 0, f};
}

// The table: every key of the file, once. `tokei/size` and `pos/size` are
// clamped so that a hand-edited size can neither vanish the window nor make
// it eat the machine; houhou is clamped into its 16-bit field so that an
// out-of-range value stays out of range rather than wrapping to 1..3.
// clang-format off
constexpr Key kPosTop      = Plain("pos", "top", &ButtonPlacement::top);
constexpr Key kPosLeft     = Plain("pos", "left", &ButtonPlacement::left);
constexpr Key kPosOnfront  = Plain("pos", "onfront", &ButtonPlacement::onfront);
constexpr Key kPosSize     = Bounded("pos", "size", &SharedState::button_size, 2, 1000);
constexpr Key kTokeiSize   = Bounded("tokei", "size", &SharedState::tokei_size, 10, 2000);
constexpr Key kTokeiHouhou = Bounded("tokei", "houhou", &SharedState::houhou,
                                     std::numeric_limits<std::int16_t>::min(),
                                     std::numeric_limits<std::int16_t>::max());
constexpr Key kColorHh     = Plain("color", "hh", &SharedState::color_hh);
constexpr Key kColorMm     = Plain("color", "mm", &SharedState::color_mm);
constexpr Key kColorSs     = Plain("color", "ss", &SharedState::color_ss);
constexpr Key kColorJiku   = Plain("color", "jiku", &SharedState::color_jiku);
constexpr Key kColorBan    = Plain("color", "ban", &SharedState::color_ban);
constexpr Key kColorWakuOut = Plain("color", "waku_out", &SharedState::color_waku_out);
constexpr Key kColorWakuIn = Plain("color", "waku_in", &SharedState::color_waku_in);
constexpr Key kColorMemori = Plain("color", "memori", &SharedState::color_memori);
constexpr Key kColorTmark  = Plain("color", "tmark", &SharedState::color_tmark);
constexpr Key kColorCdss   = Plain("color", "cdss", &SharedState::color_cdss);
constexpr Key kColorCdmm   = Plain("color", "cdmm", &SharedState::color_cdmm);
constexpr Key kColorCdhh   = Plain("color", "cdhh", &SharedState::color_cdhh);
constexpr Key kColorCdbk   = Plain("color", "cdbk", &SharedState::color_cdbk);
constexpr Key kColorCdsp   = Plain("color", "cdsp", &SharedState::color_cdsp);
constexpr Key kDaiza       = Path("bitmap", "daiza", datafile::kPedestal, &SharedState::daiza_path);
constexpr Key kButton      = Path("bitmap", "button", datafile::kCentre, &SharedState::button_path);
constexpr Key kAlarm       = Path("bitmap", "alarm", datafile::kAlarm, &SharedState::alarm_path);
constexpr Key kFacepic     = Plain("bitmap", "facepic", &SharedState::facepic);
constexpr Key kFacepath    = Path("bitmap", "facepath", datafile::kDial, &SharedState::facepath);

constexpr Key kOnset       = Plain(nullptr, "onset", &Talarm::onset);
constexpr Key kTime        = Time(nullptr, "hh", "mm", &Talarm::time);
constexpr Key kOne         = Plain(nullptr, "one", &Talarm::one);
constexpr Key kSound       = Plain(nullptr, "sound", &Talarm::sound);
constexpr Key kWavepath    = Path(nullptr, "wavepath", datafile::kSound, &Talarm::wavepath);
constexpr Key kLimit       = Plain(nullptr, "limit", &Talarm::limit);
constexpr Key kTimes       = Plain(nullptr, "times", &Talarm::times);
constexpr Key kShowclock   = Plain(nullptr, "showclock", &Talarm::showclock);
// clang-format on

// The countdown dialog reads its last minutes with a default of its own.
constexpr std::int32_t kCountdownMinutesDefault = 1;

const Key* const kSlotKeys[] = {&kOnset,    &kTime,  &kOne,   &kSound,
                                &kWavepath, &kLimit, &kTimes, &kShowclock};

// The start-up reads section "timer" (slot 1) first, then timer0, timer2 ... timer6.
constexpr int kSlotReadOrder[] = {1, 0, 2, 3, 4, 5, 6};

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// The objects a key's field lives in; writers hand in const ones.
template <class State, class Placement>
struct Target {
  State* state;
  Placement* placement;
  int slot;
};

template <class S, class P, class T>
auto& At(const Target<S, P>& t, T SharedState::*m) {
  return t.state->*m;
}
template <class S, class P, class T>
auto& At(const Target<S, P>& t, T ButtonPlacement::*m) {
  return t.placement->*m;
}
template <class S, class P, class T>
auto& At(const Target<S, P>& t, T Talarm::*m) {
  return t.state->alarms[t.slot].*m;
}

QString SectionOf(const Key& k, int slot) { return k.section ? U(k.section) : SlotSection(slot); }

// The records whose fields hold the defaults.
const SharedState& DefaultState() {
  static const SharedState state;
  return state;
}
const ButtonPlacement kDefaultPlacement;

void ReadKey(const IniFile& ini, const Key& k, const Target<SharedState, ButtonPlacement>& t,
             const QString& exe_dir) {
  const QString section = SectionOf(k, t.slot);
  const QString key = U(k.key);
  const Target<const SharedState, const ButtonPlacement> defaults{&DefaultState(),
                                                                  &kDefaultPlacement, t.slot};
  std::visit(
      [&](auto m) {
        auto& field = At(t, m);
        const auto& def = At(defaults, m);
        using F = std::remove_reference_t<decltype(field)>;
        if constexpr (std::is_same_v<F, bool>) {
          field = ini.ReadBool(section, key, def);
        } else if constexpr (std::is_same_v<F, std::int32_t> || std::is_same_v<F, std::int16_t>) {
          field = static_cast<F>(std::clamp(ini.ReadInteger(section, key, def), k.min, k.max));
        } else if constexpr (std::is_same_v<F, TColor>) {
          field = StringToColor(ini.ReadString(section, key, {})).value_or(def);
        } else if constexpr (std::is_same_v<F, QString>) {
          field = ini.ReadString(section, key, DataFilePath(exe_dir, U(k.file_name)));
        } else {
          static_assert(std::is_same_v<F, TDateTime>);
          int h0, m0, s0, ms0;
          DecodeTime(def, &h0, &m0, &s0, &ms0);
          const int h = ini.ReadInteger(section, key, h0);
          const int mi = ini.ReadInteger(section, U(k.key2), m0);
          const bool valid = h >= 0 && h <= 23 && mi >= 0 && mi <= 59;
          field = valid ? EncodeTime(h, mi, 0) : def;
        }
      },
      k.field);
}

void WriteKey(IniFile& ini, const Key& k,
              const Target<const SharedState, const ButtonPlacement>& t) {
  const QString section = SectionOf(k, t.slot);
  const QString key = U(k.key);
  std::visit(
      [&](auto m) {
        const auto& field = At(t, m);
        using F = std::remove_cvref_t<decltype(field)>;
        if constexpr (std::is_same_v<F, bool>) {
          ini.WriteBool(section, key, field);
        } else if constexpr (std::is_same_v<F, std::int32_t> || std::is_same_v<F, std::int16_t>) {
          ini.WriteInteger(section, key, field);
        } else if constexpr (std::is_same_v<F, TColor>) {
          ini.WriteString(section, key, ColorToString(field));
        } else if constexpr (std::is_same_v<F, QString>) {
          ini.WriteString(section, key, field);
        } else {
          static_assert(std::is_same_v<F, TDateTime>);
          int h, mi, s, ms;
          DecodeTime(field, &h, &mi, &s, &ms);
          ini.WriteInteger(section, key, h);
          ini.WriteInteger(section, U(k.key2), mi);
        }
      },
      k.field);
}

using ConstTarget = Target<const SharedState, const ButtonPlacement>;

void WriteKeys(IniFile& ini, std::initializer_list<const Key*> keys, const ConstTarget& t) {
  for (const Key* k : keys) WriteKey(ini, *k, t);
}

// Runs a writer's writes and replaces the file once. A value the file's
// encoding cannot hold ends the writer there, as a file that cannot be
// written does: the keys before it are saved, the rest are not, and the
// error goes on to the caller.
// The settings folder under the user's configuration is made at the first
// write.
template <class Fn>
void WriteFile(const QString& ini_path, Fn&& write) {
  IniFile ini(ini_path);
  auto commit = [&] {
    MakeSettingsFolder(ini_path);
    ini.Commit();
  };
  try {
    write(ini);
  } catch (const IniWriteError&) {
    commit();
    throw;
  }
  commit();
}

constexpr int kFirstAlarm = 1;
constexpr int kLastAlarm = 6;

const std::initializer_list<const Key*> kOptionKeys = {&kOne,   &kSound, &kWavepath,
                                                      &kLimit, &kTimes, &kShowclock};
const std::initializer_list<const Key*> kAppearanceKeys = {
    &kTokeiSize, &kTokeiHouhou, &kColorHh,      &kColorMm,     &kColorSs,    &kColorJiku,
    &kColorBan,  &kColorWakuIn, &kColorWakuOut, &kColorMemori, &kColorTmark, &kColorCdhh,
    &kColorCdmm, &kColorCdss,   &kColorCdbk,    &kColorCdsp,   &kDaiza,      &kButton,
    &kAlarm,     &kFacepic,     &kFacepath,     &kPosSize};

void WriteAlarmTimeKeys(IniFile& ini, const SharedState& state) {
  for (int slot = kFirstAlarm; slot <= kLastAlarm; ++slot)
    WriteKeys(ini, {&kOnset, &kTime}, {&state, nullptr, slot});
}

void WriteDurationKeys(IniFile& ini, int hours, int minutes) {
  const QString section = SlotSection(0);
  ini.WriteInteger(section, U(kTime.key), hours);
  ini.WriteInteger(section, U(kTime.key2), minutes);
}

// Writes what earlier writers could not save, from the state as it is now.
// A part whose value the file's encoding cannot hold can never be saved: it
// is left out (and dropped) rather than ending this writer too.
void WriteBacklog(IniFile& ini, SharedState& state) {
  UnsavedSettings& unsaved = state.unsaved;
  const auto part = [&](auto&& write) {
    try {
      write();
      return true;
    } catch (const IniWriteError&) {
      return false;
    }
  };
  if (unsaved.alarm_times && !part([&] { WriteAlarmTimeKeys(ini, state); }))
    unsaved.alarm_times = false;
  for (int slot = 0; slot <= kLastAlarm; ++slot) {
    bool& options = unsaved.alarm_options[static_cast<std::size_t>(slot)];
    if (options && !part([&] { WriteKeys(ini, kOptionKeys, {&state, nullptr, slot}); }))
      options = false;
  }
  if (unsaved.appearance && !part([&] { WriteKeys(ini, kAppearanceKeys, {&state, nullptr, 0}); }))
    unsaved.appearance = false;
  if (const auto d = unsaved.countdown_duration;
      d && !part([&] { WriteDurationKeys(ini, d->first, d->second); }))
    unsaved.countdown_duration.reset();
}

// A writer of the user's settings: what earlier ones could not save goes
// along with its own keys. When the file is replaced, everything is saved;
// when it cannot be, the writer's own part joins what is unsaved
// (note_unsaved) and the error goes on to the caller.
template <class Fn, class Note>
void WriteSettings(const QString& ini_path, SharedState& state, Fn&& write, Note&& note_unsaved) {
  IniFile ini(ini_path);
  WriteBacklog(ini, state);
  std::exception_ptr refused;  // a value of the writer's own that the encoding cannot hold
  try {
    write(ini);
  } catch (const IniWriteError&) {
    refused = std::current_exception();
  }
  try {
    MakeSettingsFolder(ini_path);
    ini.Commit();
  } catch (const IniWriteError&) {
    note_unsaved(state.unsaved);
    throw;
  }
  state.unsaved = {};
  // Saved up to the value refused, as a file that cannot be written would
  // end the writer there.
  if (refused) std::rethrow_exception(refused);
}

}  // namespace

QString SlotSection(int slot) {
  return slot == 1 ? QStringLiteral("timer") : QStringLiteral("timer%1").arg(slot);
}

void LoadSettings(const QString& ini_path, const QString& exe_dir, SharedState& state,
                  ButtonPlacement& placement) {
  // A temporary file is only ever left by a process killed while it saved.
  IniFile::RemoveStaleTemporaries(ini_path);
  const IniFile ini(ini_path);
  auto read = [&](std::initializer_list<const Key*> keys) {
    for (const Key* k : keys) ReadKey(ini, *k, {&state, &placement, 0}, exe_dir);
  };
  read({&kPosTop, &kPosLeft, &kPosOnfront});
  for (int slot : kSlotReadOrder)
    for (const Key* k : kSlotKeys) ReadKey(ini, *k, {&state, &placement, slot}, exe_dir);
  read({&kTokeiSize, &kTokeiHouhou,  &kColorHh,     &kColorMm,     &kColorSs,    &kColorJiku,
        &kColorBan,  &kColorWakuOut, &kColorWakuIn, &kColorMemori, &kColorTmark, &kColorCdss,
        &kColorCdmm, &kColorCdhh,    &kColorCdbk,   &kColorCdsp,   &kDaiza,      &kButton,
        &kAlarm,     &kPosSize,      &kFacepic,     &kFacepath});
}

void WriteShutdown(const QString& ini_path, SharedState& state, std::int32_t top,
                   std::int32_t left) {
  ButtonPlacement placement;
  placement.top = top;
  placement.left = left;
  WriteSettings(
      ini_path, state,
      [&](IniFile& ini) {
        WriteKeys(ini, {&kPosTop, &kPosLeft}, {&state, &placement, 0});
        for (int slot = kFirstAlarm; slot <= kLastAlarm; ++slot)
          WriteKeys(ini, {&kOnset}, {&state, &placement, slot});
      },
      // Nothing writes after the shut-down.
      [](UnsavedSettings&) {});
}

void WriteOnFront(const QString& ini_path, bool onfront) {
  ButtonPlacement placement;
  placement.onfront = onfront;
  WriteFile(ini_path, [&](IniFile& ini) {
    WriteKeys(ini, {&kPosOnfront}, {nullptr, &placement, 0});
  });
}

void WriteAppearance(const QString& ini_path, SharedState& state) {
  WriteSettings(
      ini_path, state, [&](IniFile& ini) { WriteKeys(ini, kAppearanceKeys, {&state, nullptr, 0}); },
      [](UnsavedSettings& unsaved) { unsaved.appearance = true; });
}

void WriteAlarmOptions(const QString& ini_path, SharedState& state, int slot) {
  WriteSettings(
      ini_path, state,
      [&](IniFile& ini) { WriteKeys(ini, kOptionKeys, {&state, nullptr, slot}); },
      [slot](UnsavedSettings& unsaved) {
        unsaved.alarm_options[static_cast<std::size_t>(slot)] = true;
      });
}

void WriteAlarmTimes(const QString& ini_path, SharedState& state) {
  WriteSettings(
      ini_path, state, [&](IniFile& ini) { WriteAlarmTimeKeys(ini, state); },
      [](UnsavedSettings& unsaved) { unsaved.alarm_times = true; });
}

void WriteCountdownDuration(const QString& ini_path, SharedState& state, int hours, int minutes) {
  WriteSettings(
      ini_path, state, [&](IniFile& ini) { WriteDurationKeys(ini, hours, minutes); },
      [=](UnsavedSettings& unsaved) { unsaved.countdown_duration = std::pair(hours, minutes); });
}

IniValueFault CheckSoundPath(const QString& ini_path, const QString& path) {
  return IniFile(ini_path).CheckValue(path);
}

void ReadCountdownDuration(const QString& ini_path, int* hours, int* minutes) {
  const IniFile ini(ini_path);
  const QString section = SlotSection(0);
  int default_hours, m, sec, ms;
  DecodeTime(DefaultState().alarms[0].time, &default_hours, &m, &sec, &ms);
  *hours = ini.ReadInteger(section, U(kTime.key), default_hours);
  *minutes = ini.ReadInteger(section, U(kTime.key2), kCountdownMinutesDefault);
}
