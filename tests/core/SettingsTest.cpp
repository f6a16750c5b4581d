// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <functional>

#include "TestSupport.h"
#include "core/Settings.h"
#include "core/SharedState.h"
#include "platform/IniFile.h"

namespace {

// Checks the loading and saving of the settings by running the loader and the writers on files in
// scratch folders. Reading tests go through LoadText or LoadFrom, which scramble the state first
// so that a field left unread shows. Writing tests send Sample() through the table in Writers(),
// whose expected texts also tell the later tests which keys each writer owns. A change to a
// writer's keys or their order therefore has to be made in that table too. A failed write leaves
// its part marked as unsaved in the SharedState, and a later writer given that state picks it up,
// so the order of calls on one state matters.
const QString kIni = QStringLiteral("tickwell.ini");

// Every persisted field away from its default, so that a key the loader
// forgets to read shows up as a wrong value.
void Scramble(SharedState& s, ButtonPlacement& p) {
  // The values only have to differ from those in ExpectDefaults, such as 123 against 200 for the
  // radius and 9 against 3 for houhou. A new persisted field needs a line here as well, or a
  // loader that skips it could pass because the state already held the default.
  s.tokei_size = 123;
  s.houhou = 9;
  s.button_size = 33;
  s.facepic = 5;
  // One value serves for all the colours, because none of the defaults checked in ExpectDefaults
  // equals 0x00123456.
  for (TColor* c : {&s.color_hh, &s.color_mm, &s.color_ss, &s.color_jiku, &s.color_ban,
                    &s.color_waku_out, &s.color_waku_in, &s.color_memori, &s.color_tmark,
                    &s.color_cdss, &s.color_cdmm, &s.color_cdhh, &s.color_cdbk, &s.color_cdsp})
    *c = 0x00123456;
  for (QString* path : {&s.daiza_path, &s.button_path, &s.alarm_path, &s.facepath})
    *path = "/scrambled";
  for (Talarm& a : s.alarms) {
    // Inverting a flag moves it off whatever value a new SharedState gives it, so the test needs
    // no copy of those starting values.
    a.onset = !a.onset;
    // Times are fractions of a day, so this is 18:00, away from the default midnight.
    a.time = 0.75;
    a.one = !a.one;
    a.sound = !a.sound;
    a.showclock = !a.showclock;
    a.limit = !a.limit;
    a.times = 77;
    a.wavepath = "/scrambled";
  }
  p.top = p.left = 4444;
  p.onfront = !p.onfront;
}

// The loader fills two objects, since the button's position and its on-top flag live outside
// SharedState.
struct Loaded {
  SharedState state;
  ButtonPlacement placement;
};

// The scratch folder also plays the executable's folder, so default picture and sound paths come
// out as dir.Dir() followed by the file name. Scrambling has to come before LoadSettings, which
// must then overwrite every field.
Loaded LoadFrom(const ScratchDir& dir) {
  Loaded l;
  Scramble(l.state, l.placement);
  LoadSettings(dir.File(kIni), dir.Dir(), l.state, l.placement);
  return l;
}

// The text is raw bytes, so a case can hold CRLF line ends, NUL bytes or text that is not UTF-8.
Loaded LoadText(const ScratchDir& dir, const QByteArray& text) {
  dir.Write(kIni, text);
  return LoadFrom(dir);
}

// exe_dir must end with a slash, because the file names are appended to it directly. The expected
// values are literals, so a changed default in the program has to be changed here as well.
void ExpectDefaults(const Loaded& l, const QString& exe_dir) {
  const SharedState& s = l.state;
  EXPECT_EQ(l.placement.top, 120);
  EXPECT_EQ(l.placement.left, 360);
  EXPECT_TRUE(l.placement.onfront);
  EXPECT_EQ(s.tokei_size, 200);
  EXPECT_EQ(s.houhou, 3);
  EXPECT_EQ(s.button_size, 45);
  EXPECT_EQ(s.facepic, 0);
  // Colours are stored as 0x00BBGGRR, with red in the lowest byte: 0x000000FF is pure red, and
  // 0x00FFFF00 is blue and green at full strength, which is aqua.
  EXPECT_EQ(s.color_hh, 0x00FF00FFu);
  EXPECT_EQ(s.color_mm, 0x00FFFF00u);
  EXPECT_EQ(s.color_ss, 0x00008080u);
  EXPECT_EQ(s.color_jiku, 0x00FFA032u);
  EXPECT_EQ(s.color_ban, 0x00CBFFECu);
  EXPECT_EQ(s.color_waku_out, 0x00800000u);
  EXPECT_EQ(s.color_waku_in, 0x000000FFu);
  EXPECT_EQ(s.color_memori, 0x00C0C0C0u);
  EXPECT_EQ(s.color_tmark, 0x00800080u);
  EXPECT_EQ(s.color_cdss, 0x00F0CAA6u);
  EXPECT_EQ(s.color_cdmm, 0x00FF00FFu);
  EXPECT_EQ(s.color_cdhh, 0x00800000u);
  EXPECT_EQ(s.color_cdbk, 0x00FFFFFFu);
  EXPECT_EQ(s.color_cdsp, 0x00808080u);
  EXPECT_EQ(s.daiza_path, exe_dir + U("ボタンSoucer.bmp"));
  EXPECT_EQ(s.button_path, exe_dir + U("ボタンsozai#2.bmp"));
  EXPECT_EQ(s.alarm_path, exe_dir + U("ボタンAlarm.bmp"));
  EXPECT_EQ(s.facepath, exe_dir + U("文字盤Clock#1.bmp"));
  // Slot 0, the countdown, is loaded with the same defaults as the six alarms.
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    const Talarm& a = s.alarms[i];
    EXPECT_FALSE(a.onset);
    EXPECT_EQ(a.time, 0.0);
    EXPECT_TRUE(a.one);
    EXPECT_TRUE(a.sound);
    EXPECT_TRUE(a.showclock);
    EXPECT_FALSE(a.limit);
    EXPECT_EQ(a.times, 5);
    EXPECT_EQ(a.wavepath, exe_dir + U("1#Alarm.wav"));
  }
}

// A state with every persisted field set to something a user could choose.
SharedState Sample() {
  // color_jiku is left alone here, so the text expected from the settings dialog's writer holds
  // its initial colour.
  SharedState s;
  s.tokei_size = 250;
  s.houhou = 2;
  s.color_hh = RGBColor(255, 0, 255);
  s.color_mm = RGBColor(1, 2, 3);
  s.color_ss = clLime;
  s.color_ban = clCream;
  s.color_waku_in = clRed;
  s.color_waku_out = clMedGray;
  s.color_memori = cl3DDkShadow;
  s.color_tmark = clPurple;
  s.color_cdhh = clBlack;
  s.color_cdmm = clMaroon;
  s.color_cdss = clSkyBlue;
  s.color_cdbk = clWhite;
  s.color_cdsp = clTeal;
  s.daiza_path = U("/pics/台座.bmp");
  s.button_path = "/pics/b.bmp";
  s.alarm_path = "/pics/a.bmp";
  s.facepic = 1;
  s.facepath = "/pics/face.bmp";
  s.button_size = 60;
  // The minutes 7 and 5 show that numbers are written without a leading zero. 12:59 and 23:59
  // check that a writer gets the exact minute back from the stored fraction of a day instead of
  // the one before it.
  const int hours[7] = {0, 6, 7, 0, 12, 23, 19};
  const int minutes[7] = {0, 7, 30, 0, 59, 59, 5};
  for (int i = 0; i < 7; ++i) {
    Talarm& a = s.alarms[i];
    // The flags follow different patterns over the slots, so a writer that mixes up flags or slots
    // gives a wrong text. Slot 1 has one=0, sound=1, limit=0 and times=11, while slot 3 has one=0,
    // sound=0, limit=1 and times=31.
    a.onset = i % 2 == 1;
    a.time = EncodeTime(hours[i], minutes[i], 0);
    a.one = i % 2 == 0;
    a.sound = i != 3;
    a.showclock = i != 4;
    a.limit = i == 0 || i == 3;
    a.times = 10 * i + 1;
    a.wavepath = U("/snd/ベル%1.wav").arg(i);
  }
  return s;
}

// A colour found in the name table is written by its name, so RGBColor(255, 0, 255) becomes
// clFuchsia. Others are written as a dollar sign and eight hex digits with blue before green and
// red, so RGBColor(1, 2, 3) becomes $00030201. The system colour cl3DDkShadow is written as the
// number $80000015, although the loader also accepts its name.
const char kSampleAppearance[] =
    "[tokei]\nsize=250\nhouhou=2\n"
    "[color]\nhh=clFuchsia\nmm=$00030201\nss=clLime\njiku=$00FFA032\nban=clCream\n"
    "waku_in=clRed\nwaku_out=clMedGray\nmemori=$80000015\ntmark=clPurple\ncdhh=clBlack\n"
    "cdmm=clMaroon\ncdss=clSkyBlue\ncdbk=clWhite\ncdsp=clTeal\n"
    "[bitmap]\ndaiza=/pics/台座.bmp\nbutton=/pics/b.bmp\nalarm=/pics/a.bmp\nfacepic=1\n"
    "facepath=/pics/face.bmp\n"
    "[pos]\nsize=60\n";

TEST(SettingsTest, SlotSections) {
  // Slot 1 has the bare name without a number, so there is no section timer1. Existing files
  // depend on these names, and a renamed section would make its stored alarm fall back to the
  // defaults.
  const char* expected[7] = {"timer0", "timer", "timer2", "timer3", "timer4", "timer5", "timer6"};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(SlotSection(i), expected[i]);
}

TEST(SettingsTest, EveryKeyFallsBackToItsDefault) {
  QByteArray binary;
  // Because 131 is odd, the sequence 7, 138, 13 and so on passes through all 256 byte values
  // before it repeats. The 4096 bytes are 16 such rounds, the same on every run, and include NULs,
  // line ends, brackets and equals signs.
  for (int i = 0; i < 4096; ++i) binary.append(static_cast<char>((i * 131 + 7) & 0xFF));
  struct Case {
    const char* name;
    std::optional<QByteArray> text;  // no file at all when empty
  };
  // A missing file and an empty one are separate cases: nullopt writes nothing, while an empty
  // QByteArray creates a file of length zero. The last case holds valid names that must not count,
  // because no section has been opened before them.
  const Case cases[] = {
      {"no file", std::nullopt},
      {"empty file", QByteArray()},
      {"unknown sections only", "[other]\ntop=1\nsize=5\n"},
      {"binary junk", binary},
      {"keys before any section", "top=1\nleft=2\nonset=1\nhh=clRed\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    if (c.text) dir.Write(kIni, *c.text);
    ExpectDefaults(LoadFrom(dir), dir.Dir());
  }
}

// Section names, key names and colour names are matched without regard to case. 0x1E reads as 30,
// a word that is no number leaves the default 5, and $FFFFFFFF fills all 32 bits and so reads as
// -1. Any number other than 0 switches a flag on, as onset=2 does.
TEST(SettingsTest, ReadsCapitalisedNamesHexIntegersAndNonZeroBooleans) {
  ScratchDir dir;
  const Loaded l = LoadText(dir,
                            "[COLOR]\nHH=clred\n"
                            "[Timer]\nTIMES=0x1E\nonset=2\n"
                            "[timer2]\ntimes=abc\nonset=0\n"
                            "[timer3]\ntimes=$FFFFFFFF\n"
                            "[pos]\nonfront=0\n");
  EXPECT_EQ(l.state.color_hh, 0x000000FFu);
  EXPECT_EQ(l.state.alarms[1].times, 30);
  EXPECT_TRUE(l.state.alarms[1].onset);
  EXPECT_EQ(l.state.alarms[2].times, 5);
  EXPECT_FALSE(l.state.alarms[2].onset);
  EXPECT_EQ(l.state.alarms[3].times, -1);
  EXPECT_FALSE(l.placement.onfront);
}

TEST(SettingsTest, AColourReadFromANameIsWrittenBackAsTheTableSpellsIt) {
  ScratchDir dir;
  Loaded l = LoadText(dir, "[COLOR]\nHH=clred\ntmark=CLPURPLE\n");
  WriteAppearance(dir.File(kIni), l.state);
  const QString text = QString::fromUtf8(dir.Read(kIni));
  // Keys already in the file are changed where they stand and keep their spelling, so only the
  // value of HH becomes clRed. The missing keys follow after them in the writer's own order, which
  // starts with mm here because hh was found.
  EXPECT_TRUE(text.startsWith("[COLOR]\nHH=clRed\ntmark=clPurple\nmm=clAqua\n"))
      << text.toStdString();
  // A second header would mean that the writer had missed the capitalised section and added its
  // own.
  EXPECT_EQ(text.count("[COLOR]", Qt::CaseInsensitive), 1);
}

// The 64-bit type lets one table compare fields of different widths: it holds negative numbers
// such as -32768 as well as the colour 0x80000015 without a change of sign.
struct ValueCase {
  const char* name;
  QByteArray text;
  std::function<std::int64_t(const Loaded&)> field;
  std::int64_t expected;
};

TEST(SettingsTest, UsesWhatItCanOfOddValues) {
  auto tokei = [](const Loaded& l) { return l.state.tokei_size; };
  auto button = [](const Loaded& l) { return l.state.button_size; };
  auto houhou = [](const Loaded& l) { return l.state.houhou; };
  auto times = [](const Loaded& l) { return l.state.alarms[1].times; };
  auto top = [](const Loaded& l) { return l.placement.top; };
  auto left = [](const Loaded& l) { return l.placement.left; };
  auto facepic = [](const Loaded& l) { return l.state.facepic; };
  auto hh = [](const Loaded& l) { return static_cast<std::int64_t>(l.state.color_hh); };
  auto minutes = [](const Loaded& l) {
    // The product can fall just beside a whole number, so it is rounded and not cut off. 23:59
    // gives 1439.
    return std::llround(l.state.alarms[4].time * 1440.0);  // minutes after midnight
  };
  // Sizes are pulled into a range, the radius into 10 to 2000 and the button into 2 to 1000, while
  // a size that is no number gives the default. houhou stops at the limits of 16 bits, since 65539
  // would otherwise wrap to 3, a valid rule. Within those limits an odd value such as -5 is kept.
  // An hour or minute out of range turns the whole time into midnight, but an hour that is no
  // number counts as 0 and leaves the minutes, so x and 30 give 0:30.
  const ValueCase cases[] = {
      {"clock radius as chosen", "[tokei]\nsize=300\n", tokei, 300},
      {"huge clock radius", "[tokei]\nsize=100000\n", tokei, 2000},
      {"negative clock radius", "[tokei]\nsize=-5\n", tokei, 10},
      {"zero clock radius", "[tokei]\nsize=0\n", tokei, 10},
      {"clock radius no number", "[tokei]\nsize=big\n", tokei, 200},
      {"button size as chosen", "[pos]\nsize=70\n", button, 70},
      {"huge button", "[pos]\nsize=100000\n", button, 1000},
      {"negative button", "[pos]\nsize=-1\n", button, 2},
      {"houhou in range", "[tokei]\nhouhou=1\n", houhou, 1},
      {"houhou out of range stays out", "[tokei]\nhouhou=-5\n", houhou, -5},
      {"houhou too big for 16 bits does not wrap", "[tokei]\nhouhou=65539\n", houhou, 32767},
      {"houhou too small for 16 bits", "[tokei]\nhouhou=-70000\n", houhou, -32768},
      {"negative times", "[timer]\ntimes=-7\n", times, -7},
      {"times beyond 32 bits", "[timer]\ntimes=99999999999\n", times, 5},
      {"negative left", "[pos]\nleft=-30\n", left, -30},
      {"far top", "[pos]\ntop=5000\n", top, 5000},
      {"quoted top", "[pos]\ntop=\"77\"\n", top, 77},
      {"other dial kind", "[bitmap]\nfacepic=7\n", facepic, 7},
      {"colour as a number", "[color]\nhh=$00030201\n", hh, 0x00030201},
      {"colour as decimal", "[color]\nhh=16711935\n", hh, 0x00FF00FF},
      {"colour with blanks and quotes", "[color]\nhh= \"clLime\" \n", hh, 0x0000FF00},
      {"system colour", "[color]\nhh=cl3DDkShadow\n", hh, 0x80000015},
      {"colour neither name nor number", "[color]\nhh=reddish\n", hh, 0x00FF00FF},
      {"empty colour", "[color]\nhh=\n", hh, 0x00FF00FF},
      {"time of day", "[timer4]\nhh=23\nmm=59\n", minutes, 23 * 60 + 59},
      {"hour 24", "[timer4]\nhh=24\nmm=0\n", minutes, 0},
      {"minute 60", "[timer4]\nhh=7\nmm=60\n", minutes, 0},
      {"negative hour", "[timer4]\nhh=-1\nmm=30\n", minutes, 0},
      {"negative minute", "[timer4]\nhh=5\nmm=-1\n", minutes, 0},
      {"hour no number", "[timer4]\nhh=x\nmm=30\n", minutes, 30},
      {"hex time", "[timer4]\nhh=$A\nmm=x1E\n", minutes, 10 * 60 + 30},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    EXPECT_EQ(c.field(LoadText(dir, c.text)), c.expected);
  }
}

TEST(SettingsTest, StoredPathsAreKeptAsTheyAre) {
  ScratchDir dir;
  const Loaded l = LoadText(dir, U("[bitmap]\ndaiza=/old/place/ボタンSoucer.bmp\nbutton=\n"
                                   "[timer5]\nwavepath=  /old/place/1#Alarm.wav  \n")
                                     .toUtf8());
  // A stored path is not moved to the program's folder, even when its file name is that of a
  // default picture.
  EXPECT_EQ(l.state.daiza_path, U("/old/place/ボタンSoucer.bmp"));
  // A key with an empty value counts as stored and gives an empty path. Only a missing key brings
  // the default, as for slot 4 below. Blanks around a value are dropped.
  EXPECT_EQ(l.state.button_path, "");
  EXPECT_EQ(l.state.alarms[5].wavepath, "/old/place/1#Alarm.wav");
  EXPECT_EQ(l.state.alarms[4].wavepath, dir.Dir() + U("1#Alarm.wav"));
}

TEST(SettingsTest, AFreshFileAfterTheFirstRunHoldsOnlyThePositionAndTheArmedFlags) {
  ScratchDir dir;
  Loaded l = LoadFrom(dir);
  // Keys that the user never set stay out of the file, so they go on following the loader's
  // defaults. The countdown's armed flag is not saved either: there is no section timer0 in the
  // result.
  WriteShutdown(dir.File(kIni), l.state, l.placement.top, l.placement.left);
  EXPECT_EQ(QString::fromUtf8(dir.Read(kIni)),
            "[pos]\ntop=120\nleft=360\n[timer]\nonset=0\n[timer2]\nonset=0\n[timer3]\nonset=0\n"
            "[timer4]\nonset=0\n[timer5]\nonset=0\n[timer6]\nonset=0\n");
}

// write takes the state by non-const reference because a writer that fails notes in it what is
// still unsaved. The expected text is used twice, as the full content of a new file and, through
// KeysOf, as the list of keys the writer owns.
struct WriterCase {
  const char* name;
  std::function<void(const QString& path, SharedState&)> write;
  const char* expected;  // the whole file, written into no file
};

// Other tests rely on the arguments given here. After all the writers have run on one file, the
// position 10 and -30, the on-top flag 0 and the countdown of 12:59 are expected back from it.
// These values come from the calls and not from Sample().
std::vector<WriterCase> Writers() {
  return {
      {"shut-down", [](const QString& p, SharedState& s) { WriteShutdown(p, s, 10, -30); },
       "[pos]\ntop=10\nleft=-30\n[timer]\nonset=1\n[timer2]\nonset=0\n[timer3]\nonset=1\n"
       "[timer4]\nonset=0\n[timer5]\nonset=1\n[timer6]\nonset=0\n"},
      {"always on top", [](const QString& p, SharedState&) { WriteOnFront(p, false); },
       "[pos]\nonfront=0\n"},
      {"settings dialog", [](const QString& p, SharedState& s) { WriteAppearance(p, s); },
       kSampleAppearance},
      {"alarm options of slot 3",
       [](const QString& p, SharedState& s) { WriteAlarmOptions(p, s, 3); },
       "[timer3]\none=0\nsound=0\nwavepath=/snd/ベル3.wav\nlimit=1\ntimes=31\nshowclock=1\n"},
      {"alarm options of slot 1",
       [](const QString& p, SharedState& s) { WriteAlarmOptions(p, s, 1); },
       "[timer]\none=0\nsound=1\nwavepath=/snd/ベル1.wav\nlimit=0\ntimes=11\nshowclock=1\n"},
      {"alarm options of the countdown",
       [](const QString& p, SharedState& s) { WriteAlarmOptions(p, s, 0); },
       "[timer0]\none=1\nsound=1\nwavepath=/snd/ベル0.wav\nlimit=1\ntimes=1\nshowclock=1\n"},
      {"alarm dialog", [](const QString& p, SharedState& s) { WriteAlarmTimes(p, s); },
       "[timer]\nonset=1\nhh=6\nmm=7\n[timer2]\nonset=0\nhh=7\nmm=30\n"
       "[timer3]\nonset=1\nhh=0\nmm=0\n[timer4]\nonset=0\nhh=12\nmm=59\n"
       "[timer5]\nonset=1\nhh=23\nmm=59\n[timer6]\nonset=0\nhh=19\nmm=5\n"},
      {"countdown start",
       [](const QString& p, SharedState& s) { WriteCountdownDuration(p, s, 12, 59); },
       "[timer0]\nhh=12\nmm=59\n"},
  };
}

TEST(SettingsTest, EachWriterWritesExactlyItsKeysInItsOrder) {
  // One state can serve all the writers, because a successful write leaves nothing owed in it that
  // the next writer would add to its own file.
  SharedState sample = Sample();
  for (const WriterCase& c : Writers()) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    c.write(dir.File(kIni), sample);
    EXPECT_EQ(QString::fromUtf8(dir.Read(kIni)), U(c.expected));
  }
}

TEST(SettingsTest, WritersAddKeysToTheirSectionAndNewSectionsAtTheEnd) {
  ScratchDir dir;
  dir.Write(kIni, "[pos]\ntop=5\n\n; my note\n[timer3]\nonset=1\n");
  WriteOnFront(dir.File(kIni), false);
  // The new key goes right after the last key of its section, before the blank line and the note,
  // so a comment that belongs to the next section stays next to it.
  EXPECT_EQ(dir.Read(kIni), "[pos]\ntop=5\nonfront=0\n\n; my note\n[timer3]\nonset=1\n");
  SharedState state;
  WriteCountdownDuration(dir.File(kIni), state, 1, 2);
  // A section that does not exist yet is added at the very end, without a blank line in front.
  EXPECT_EQ(dir.Read(kIni),
            "[pos]\ntop=5\nonfront=0\n\n; my note\n[timer3]\nonset=1\n[timer0]\nhh=1\nmm=2\n");
}

// Lines of a hand-edited file that no writer knows; they must outlive every writer.
const char* const kForeignLines[] = {
    "; tickwell settings, edited by hand",
    "; the left edge",
    "mystery=42",
    "[unknown section]",
    "anything=goes",
    "line without an equals sign",
    "note=keep me",
    "",
    "; pictures",
    "[timer0]",
    "onset=1",
    "[zzz]",
    ";hh=3",
};

TEST(SettingsTest, EveryWriterKeepsWhatItDoesNotKnowAndNothingIsLost) {
  ScratchDir dir;
  QByteArray file;
  const char* known[] = {"[pos]", "top=5", "left=7", "[timer]", "onset=0", "[bitmap]"};
  // Interleave known and foreign lines the way a hand-edited file would.
  const int order[] = {-1, 0, 1, -2, 2, -3, -4, -5, -6, 3, 4, -7, -8, 5, -9, -10, -11, -12, -13};
  // An index from 0 up picks a known line and a negative one a foreign line, so -1 is
  // kForeignLines[0] and -13 is kForeignLines[12]. The foreign lines must keep their array order
  // here, since the search below expects it. Among them, onset=1 under [timer0] counts as foreign
  // because no writer stores the countdown's armed flag.
  for (int i : order) file += QByteArray(i >= 0 ? known[i] : kForeignLines[-i - 1]) + "\r\n";
  dir.Write(kIni, file);

  SharedState sample = Sample();
  // The writers run one after another on the same file, so each also has to cope with the keys and
  // sections added by those before it.
  for (const WriterCase& c : Writers()) c.write(dir.File(kIni), sample);

  const QByteArray after = dir.Read(kIni);
  // Equal counts mean that no line feed stands without a carriage return, in the added lines as
  // well as in the old ones.
  EXPECT_EQ(after.count("\n"), after.count("\r\n")) << "line ends kept as CRLF";
  const QStringList lines = QString::fromUtf8(after).split("\r\n");
  qsizetype from = 0;
  for (const char* foreign : kForeignLines) {
    SCOPED_TRACE(foreign);
    // The search starts after the previous hit, so a line that has moved up is not found. A miss
    // gives -1 and fails the check, but leaves the start where it was so that the following lines
    // are still tested.
    const qsizetype at = lines.indexOf(U(foreign), from);
    EXPECT_GE(at, from) << "missing or out of order";
    if (at >= 0) from = at + 1;
  }
  // The search above stops at the first match and would not notice a line that had been doubled.
  EXPECT_EQ(lines.count("mystery=42"), 1);

  // Everything written reads back, through the hand-edited parts too.
  const Loaded l = LoadFrom(dir);
  EXPECT_EQ(l.placement.top, 10);
  EXPECT_EQ(l.placement.left, -30);
  EXPECT_FALSE(l.placement.onfront);
  const SharedState& s = l.state;
  EXPECT_EQ(s.tokei_size, sample.tokei_size);
  EXPECT_EQ(s.houhou, sample.houhou);
  EXPECT_EQ(s.button_size, sample.button_size);
  EXPECT_EQ(s.facepic, sample.facepic);
  // Pointers to members let one loop compare the same field in both states. A new colour has to be
  // added to this list to be covered.
  const TColor SharedState::*colours[] = {
      &SharedState::color_hh,      &SharedState::color_mm,     &SharedState::color_ss,
      &SharedState::color_jiku,    &SharedState::color_ban,    &SharedState::color_waku_out,
      &SharedState::color_waku_in, &SharedState::color_memori, &SharedState::color_tmark,
      &SharedState::color_cdss,    &SharedState::color_cdmm,   &SharedState::color_cdhh,
      &SharedState::color_cdbk,    &SharedState::color_cdsp};
  for (auto c : colours) EXPECT_EQ(s.*c, sample.*c);
  EXPECT_EQ(s.daiza_path, sample.daiza_path);
  EXPECT_EQ(s.button_path, sample.button_path);
  EXPECT_EQ(s.alarm_path, sample.alarm_path);
  EXPECT_EQ(s.facepath, sample.facepath);
  // The options of slots 1, 3 and 0 were written; the others keep their defaults.
  for (int i : {0, 1, 3}) {
    SCOPED_TRACE(i);
    const Talarm& a = s.alarms[i];
    const Talarm& b = sample.alarms[i];
    EXPECT_EQ(a.one, b.one);
    EXPECT_EQ(a.sound, b.sound);
    EXPECT_EQ(a.showclock, b.showclock);
    EXPECT_EQ(a.limit, b.limit);
    EXPECT_EQ(a.times, b.times);
    EXPECT_EQ(a.wavepath, b.wavepath);
  }
  // The loop leaves out slot 0, because the alarm dialog's writer does not store the countdown's
  // flag or time.
  for (int i = 1; i <= 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(s.alarms[i].onset, sample.alarms[i].onset);
    // The time has gone through whole hours and minutes and back into a fraction, so the last bits
    // may differ. The tolerance of 1e-12 of a day is less than a tenth of a microsecond.
    EXPECT_NEAR(s.alarms[i].time, sample.alarms[i].time, 1e-12);
  }
  // The loader reads the countdown's section like any other; its duration is the time.
  EXPECT_TRUE(s.alarms[0].onset);
  // 12:59 is the argument of the countdown writer; slot 0 in Sample() stands at 0:00.
  EXPECT_NEAR(s.alarms[0].time, EncodeTime(12, 59, 0), 1e-12);
}

TEST(SettingsTest, BadFilesGiveDefaultsAndKeepTheirLinesThroughAWrite) {
  const QByteArray megabyte(1024 * 1024, 'q');
  // The array keeps the bytes behind each NUL, and its size less one leaves out only the NUL that
  // ends the literal.
  static const char kNuls[] = "[pos]\0\ntop=1\0\nleft=9\n";
  struct Case {
    const char* name;
    QByteArray text;
    std::int32_t top;   // read before the write
    std::int32_t left;  // read before the write
  };
  // Each case damages some values and leaves others readable. With NUL bytes the header still
  // opens its section and left=9 is read, while top, whose value ends in a NUL, gives the default.
  // Of duplicate keys the first counts, and a second section of the same name is not searched, so
  // left stays at 360. The number -2147483648 is the lowest that fits 32 bits and is kept, while
  // 99999999999999 does not fit and gives the default.
  const Case cases[] = {
      {"not UTF-8", "[pos]\ntop=\xFF\xFE\n\x81\x82=\x83\n[timer]\nonset=1\n", 120, 360},
      {"NUL bytes", QByteArray(kNuls, sizeof kNuls - 1), 120, 9},
      {"megabyte lines", "[pos]\ntop=" + megabyte + "\n" + megabyte + "\nleft=4\n", 120, 4},
      {"duplicate sections and keys", "[pos]\ntop=1\ntop=2\n[POS]\nleft=3\n", 1, 360},
      {"missing equals signs", "[pos]\ntop 5\nleft\n", 120, 360},
      {"absurd numbers", "[pos]\ntop=99999999999999\nleft=-2147483648\n", 120, -2147483648LL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    Loaded l = LoadText(dir, c.text);
    EXPECT_EQ(l.placement.top, c.top);
    EXPECT_EQ(l.placement.left, c.left);
    // Both sides are compared as IniFile decodes them. The byte for byte comparison is left to
    // EveryWriterKeepsEveryOtherLineOfAnyFileByteForByte.
    const QStringList before = IniFile(dir.File(kIni)).Text().split('\n');
    // The loaded state is written back, not a new one, so the line onset=1 in the first case is
    // written again with the same value and passes the search below.
    WriteShutdown(dir.File(kIni), l.state, 8, 9);
    const IniFile after(dir.File(kIni));
    EXPECT_EQ(after.ReadInteger("pos", "top", 0), 8);
    EXPECT_EQ(after.ReadInteger("pos", "left", 0), 9);
    const QStringList lines = after.Text().split('\n');
    for (const QString& line : before) {
      // This also passes over duplicates such as top=2, whose fate the next test checks.
      if (line.startsWith("top=") || line.startsWith("left=")) continue;  // rewritten
      EXPECT_TRUE(lines.contains(line)) << "lost: " << line.left(40).toStdString();
    }
  }
}

TEST(SettingsTest, DuplicateKeysAreWrittenWhereTheFirstStands) {
  ScratchDir dir;
  dir.Write(kIni, "[pos]\ntop=1\ntop=2\n[POS]\nleft=3\n");
  SharedState state;
  WriteShutdown(dir.File(kIni), state, 8, 9);
  // The writer changes the first top and leaves the second. The first section has no left, so the
  // key is added there, although [POS] holds one. As the loader reads the first match too, the new
  // values are the ones that count afterwards.
  EXPECT_TRUE(dir.Read(kIni).startsWith("[pos]\ntop=8\ntop=2\nleft=9\n[POS]\nleft=3\n[timer]\n"));
}

TEST(SettingsTest, TheCountdownDialogReadsItsLastDurationWithItsOwnDefaults) {
  struct Case {
    const char* name;
    std::optional<QByteArray> text;
    int hours;
    int minutes;
  };
  // Without usable keys the dialog starts at 0:01. Stored numbers are handed over without a range
  // check, so 30 hours and -4 minutes come back as they are, unlike in the start-up load, where
  // such a time becomes midnight.
  const Case cases[] = {
      {"no file", std::nullopt, 0, 1},
      {"no keys", "[timer0]\nonset=1\n", 0, 1},
      {"stored", "[timer0]\nhh=2\nmm=15\n", 2, 15},
      {"beyond a time of day", "[TIMER0]\nhh=30\nmm=-4\n", 30, -4},
      {"no numbers", "[timer0]\nhh=x\nmm=\n", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    if (c.text) dir.Write(kIni, *c.text);
    // -99 is neither a default nor a value in the table, so a result that was never set is
    // noticed.
    int hours = -99;
    int minutes = -99;
    ReadCountdownDuration(dir.File(kIni), &hours, &minutes);
    EXPECT_EQ(hours, c.hours);
    EXPECT_EQ(minutes, c.minutes);
  }
  // The start-up load reads the same section with the minute's default 0.
  ScratchDir dir;
  // With no file at all this load gives 0:00, where the dialog gives 0:01.
  EXPECT_EQ(LoadFrom(dir).state.alarms[0].time, 0.0);
}

// The read-only folder is met as an ordinary user meets it, also when the
// tests run as root.
TEST(SettingsTest, AWriterThatCannotWriteThrowsAndLeavesTheOldFile) {
  if (!OrdinaryUserRunsThis()) return;
  // The failed writes pile up unsaved parts in this one state. That makes no difference here,
  // because no write in this test succeeds.
  SharedState sample = Sample();
  for (const WriterCase& c : Writers()) {
    SCOPED_TRACE(c.name);
    // A folder standing where the file should be cannot be replaced.
    ScratchDir blocked;
    QDir().mkpath(blocked.File(kIni));
    EXPECT_THROW(c.write(blocked.File(kIni), sample), IniWriteError);
    EXPECT_TRUE(QFileInfo(blocked.File(kIni)).isDir());

    ScratchDir dir;
    const QByteArray old = "; mine\n[pos]\ntop=1\n";
    dir.Write(kIni, old);
    // With the write permission off, the old file can still be read, but no new file can be
    // created in the folder.
    ASSERT_TRUE(QFile::setPermissions(dir.Dir(), QFile::ReadOwner | QFile::ExeOwner));
    EXPECT_THROW(c.write(dir.File(kIni), sample), IniWriteError);
    // The permissions are restored before the checks go on, so that the scratch folder can be
    // emptied afterwards.
    QFile::setPermissions(dir.Dir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(dir.Read(kIni), old);
  }
}

// ---------------------------------------------------------------------------
// Files from elsewhere: other encodings, odd bytes, every line end

QByteArray WithoutEnd(QByteArray line) {
  while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
  return line;
}

struct OwnedKey {
  QByteArray section;  // lower case
  // Owned compares this with a key in lower case, so the expected texts in Writers() must spell
  // their keys in lower case.
  QByteArray key;
  QString value;
};

// The keys a writer writes and their values, from what it writes into no file.
QList<OwnedKey> KeysOf(const char* fresh_file) {
  // Reads an expected text line by line and remembers the last header seen, so each key is stored
  // with its section. The empty piece after the final line feed has no equals sign and adds
  // nothing.
  QList<OwnedKey> keys;
  QByteArray section;
  for (const QByteArray& line : QByteArray(fresh_file).split('\n')) {
    if (line.startsWith('[')) {
      // Two characters less than the line drops both brackets: [timer3] has eight characters and
      // gives the six of timer3.
      section = line.sliced(1, line.size() - 2).toLower();
    } else if (const qsizetype eq = line.indexOf('='); eq > 0) {
      // The split is at the first equals sign, so a value may contain others.
      keys.append({section, line.first(eq), QString::fromUtf8(line.sliced(eq + 1))});
    }
  }
  return keys;
}

struct ForeignFile {
  const char* name;
  QByteArray bytes;
  // The encoding that IniFile is expected to settle on. Every file here that is not valid UTF-8
  // counts as Cp932, even the EUC-JP and Latin-1 ones, and its foreign bytes must survive all the
  // same.
  IniEncoding encoding;
};

// Hand-edited files with the program's sections and keys among lines it
// does not know, in the encodings and forms people bring along.
std::vector<ForeignFile> ForeignFiles() {
  const QByteArray nuls("x=\0\0\n\0junk\0\n", 13);
  return {
      {"Shift_JIS from Windows, Japanese paths and comments",
       "; " + Cp932("ポコリンの設定") + "\r\n[pos]\r\ntop=5\r\nleft=7\r\n; " + Cp932("位置") +
           "\r\n[bitmap]\r\ndaiza=C:\\" + Cp932("ソフト\\表示") + ".bmp\r\n" + Cp932("メモ") + "=" +
           Cp932("能力") + "\r\n\r\n[timer3]\r\nwavepath=C:\\" + Cp932("音\\ベル") +
           ".wav\r\nonset=1\r\n[" + Cp932("ゾーン") + "]\r\nk=" + Cp932("表") + "\r\n",
       IniEncoding::Cp932},
      {"EUC-JP", "; \xC6\xFC\xCB\xDC\xB8\xEC\n[pos]\ntop=5\n\xC6\xFC=\xCB\xDC\n[timer]\nonset=1\n",
       IniEncoding::Cp932},
      {"Latin-1 comment", "; caf\xE9\n[color]\nhh=clRed\n; na\xEFve\n[pos]\nleft=3\n",
       IniEncoding::Cp932},
      {"every kind of invalid UTF-8",
       "\x80\n[pos]\ntop=1\n\xE3\x81\n\xC0\xAF=\xE0\x80\xAF\n[timer0]\nhh=\xED\xA0\x80\n"
       "\xF4\x90\x80\x80\n\xFE\xFF\n[tokei]\nsize=\xF8\x88\x80\x80\x80\nmystery=\xFF\n",
       IniEncoding::Cp932},
      {"NUL bytes", "[pos]\ntop=5\n" + nuls + "[timer2]\n" + nuls + "onset=1\n", IniEncoding::Utf8},
      {"two byte-order marks", "\xEF\xBB\xBF\xEF\xBB\xBF[pos]\ntop=5\n; \xE8\xA8\xAD\n",
       IniEncoding::Utf8},
      {"CR, LF and CRLF mixed, no final line end",
       "; cr\r[pos]\r\ntop=5\nleft=6\r; lf\n\n\r\r\n[timer]\ronset=1\r\n[color]\nhh=clRed",
       IniEncoding::Utf8},
  };
}

// A line of a file is the program's when it holds a key a writer writes.
bool Owned(const QList<OwnedKey>& keys, const QByteArray& section, const QByteArray& line) {
  const qsizetype eq = line.indexOf('=');
  // A line without an equals sign, or with nothing before it, holds no key and so belongs to the
  // user.
  if (eq <= 0) return false;
  // The file may spell a key with capitals or with blanks around it. The section has to arrive in
  // lower case already, which the caller sees to.
  const QByteArray key = line.first(eq).trimmed().toLower();
  return std::any_of(keys.begin(), keys.end(),
                     [&](const OwnedKey& k) { return k.section == section && k.key == key; });
}

TEST(SettingsTest, EveryWriterKeepsEveryOtherLineOfAnyFileByteForByte) {
  SharedState sample = Sample();
  for (const ForeignFile& f : ForeignFiles()) {
    for (const WriterCase& w : Writers()) {
      SCOPED_TRACE(std::string(f.name) + " / " + w.name);
      ScratchDir dir;
      dir.Write(kIni, f.bytes);
      w.write(dir.File(kIni), sample);
      const QByteArray after = dir.Read(kIni);
      const IniFile ini(dir.File(kIni));
      // The encoding must be the same after the write as before: a writer adapts its values to the
      // file and does not convert the file.
      EXPECT_EQ(ini.Encoding(), f.encoding);
      const QList<OwnedKey> keys = KeysOf(w.expected);

      // The lines the writer does not own, in order, byte for byte (the last
      // may gain a line end when something is added after it).
      const QList<QByteArray> before_lines = LinesWithEnds(f.bytes);
      const QList<QByteArray> after_lines = LinesWithEnds(after);
      // Marks the lines of the new file that are explained by an old line. What stays unmarked
      // must be something the writer put there.
      QList<bool> matched(after_lines.size(), false);
      QByteArray section;
      qsizetype from = 0;
      for (qsizetype i = 0; i < before_lines.size(); ++i) {
        const QByteArray& line = before_lines[i];
        QByteArray bare = WithoutEnd(line);
        while (bare.startsWith("\xEF\xBB\xBF")) bare.remove(0, 3);
        // The byte-order marks are gone at this point, so the [pos] behind two of them is still
        // seen as a header. Without that, the keys below it would be taken for the user's lines.
        if (bare.startsWith('[') && bare.endsWith(']')) section = bare.sliced(1, bare.size() - 2);
        // The writer may change its own lines, so they are checked further down by value instead.
        if (Owned(keys, section.toLower(), bare)) continue;
        // True only for a last line that has no line end, such as the hh=clRed that closes the
        // mixed file. Adding a section after it forces a line end onto it.
        const bool last_without_end = i + 1 == before_lines.size() && line == bare;
        qsizetype at = from;
        // Starting from the last match enforces the order, and no line of the new file can stand
        // for two old ones.
        while (at < after_lines.size() && after_lines[at] != line &&
               !(last_without_end && WithoutEnd(after_lines[at]) == line))
          ++at;
        // The bytes are shown in hex, since they may not be printable text.
        ASSERT_LT(at, after_lines.size()) << "changed or lost: " << line.left(40).toHex().data();
        matched[at] = true;
        from = at + 1;
      }
      // Everything else is a written key in the file's encoding, or the
      // header of a section the writer added.
      for (qsizetype i = 0; i < after_lines.size(); ++i) {
        if (matched[i]) continue;
        const QByteArray line = WithoutEnd(after_lines[i]);
        const bool ok = std::any_of(keys.begin(), keys.end(), [&](const OwnedKey& k) {
          // Cp932 takes UTF-8 and gives the bytes of the Windows code page, so a path such as
          // /snd/ベル3.wav is compared in the form the file should hold.
          const QByteArray stored = f.encoding == IniEncoding::Cp932
                                        ? Cp932(k.value.toUtf8().constData())
                                        : k.value.toUtf8();
          return line == k.key + "=" + stored || line == "[" + k.section + "]";
        });
        EXPECT_TRUE(ok) << "unexpected line: " << line.left(60).data();
      }
      // And the values read back as written.
      for (const OwnedKey& k : keys)
        EXPECT_EQ(ini.ReadString(k.section, k.key, "missing"), k.value) << k.key.data();
    }
  }
}

TEST(SettingsTest, AFileFromWindowsIsReadInItsCodePage) {
  ScratchDir dir;
  // In this code page the second byte of ソ is 0x5C, the code of a backslash. The paths with that
  // letter, and those with real backslashes, check that values are decoded as whole characters and
  // that a backslash is not read as an escape.
  const Loaded l = LoadText(
      dir, "; " + Cp932("ポコリンの設定（Windows で保存）") + "\r\n" +
               "[pos]\r\ntop=200\r\nleft=-30\r\nonfront=0\r\nsize=60\r\n"
               "[tokei]\r\nsize=250\r\nhouhou=2\r\n"
               "[color]\r\nhh=clRed\r\nban=$00CBFFEC\r\ncdbk=16711935\r\n; " +
               Cp932("色") + "\r\n[bitmap]\r\nfacepic=1\r\nfacepath=/home/" +
               Cp932("太郎/ソフト/文字盤.bmp") + "\r\ndaiza=C:\\" + Cp932("ポコリン\\ボタン") +
               ".bmp\r\n[timer]\r\nonset=1\r\nhh=7\r\nmm=30\r\nwavepath=/home/" +
               Cp932("太郎/音/ベル.wav") + "\r\n");
  const SharedState& s = l.state;
  EXPECT_EQ(l.placement.top, 200);
  EXPECT_EQ(l.placement.left, -30);
  EXPECT_FALSE(l.placement.onfront);
  EXPECT_EQ(s.button_size, 60);
  EXPECT_EQ(s.tokei_size, 250);
  EXPECT_EQ(s.houhou, 2);
  EXPECT_EQ(s.color_hh, 0x000000FFu);
  EXPECT_EQ(s.color_ban, 0x00CBFFECu);
  EXPECT_EQ(s.color_cdbk, 0x00FF00FFu);
  EXPECT_EQ(s.facepic, 1);
  EXPECT_EQ(s.facepath, U("/home/太郎/ソフト/文字盤.bmp"));
  EXPECT_EQ(s.daiza_path, U("C:\\ポコリン\\ボタン.bmp"));
  EXPECT_TRUE(s.alarms[1].onset);
  EXPECT_NEAR(s.alarms[1].time, EncodeTime(7, 30, 0), 1e-12);
  EXPECT_EQ(s.alarms[1].wavepath, U("/home/太郎/音/ベル.wav"));
}

TEST(SettingsTest, APathTheFileCannotHoldEndsTheWriterAtThatKey) {
  ScratchDir dir;
  // The Japanese comment is not valid UTF-8 and so ties the file to the Windows code page. A new
  // file is written as UTF-8 and could hold the é.
  const QByteArray before = "; " + Cp932("設定") + "\r\n[timer2]\r\none=1\r\nwavepath=/" +
                            Cp932("音/ベル") + ".wav\r\nlimit=0\r\n";
  dir.Write(kIni, before);
  SharedState s;
  s.alarms[2].one = false;
  s.alarms[2].sound = false;
  s.alarms[2].wavepath = U("/音/café.wav");  // é has no place in the Windows code page
  s.alarms[2].limit = true;
  EXPECT_THROW(WriteAlarmOptions(dir.File(kIni), s, 2), IniWriteError);
  // one and sound are saved; the path and the keys after it are not.
  EXPECT_EQ(dir.Read(kIni), "; " + Cp932("設定") + "\r\n[timer2]\r\none=0\r\nwavepath=/" +
                                Cp932("音/ベル") + ".wav\r\nlimit=0\r\nsound=0\r\n");
}

// What a writer could not save (the file could not be written) is written
// by the next writer given the state, from the state as it is then, and is
// no longer owed once saved; the menu item's writer, given no state, leaves
// it owed. A part the file can never hold (a path its encoding lacks) is
// dropped instead of failing every later writer.
TEST(SettingsTest, WhatAWriterCouldNotSaveGoesWithTheNextWriterThatCan) {
  ScratchDir dir;
  const QString path = dir.File(kIni);
  SharedState s = Sample();
  QDir().mkpath(path);  // a folder where the file should be
  EXPECT_THROW(WriteAlarmOptions(path, s, 3), IniWriteError);
  EXPECT_THROW(WriteCountdownDuration(path, s, 4, 20), IniWriteError);
  // Options are owed as a flag for the slot and are taken from the state when they are finally
  // saved. The duration is owed as the two numbers given to the writer.
  EXPECT_TRUE(s.unsaved.alarm_options[3]);
  EXPECT_EQ(s.unsaved.countdown_duration, std::pair(4, 20));
  QDir().rmdir(path);
  // This writer gets no state, so it cannot know of anything owed, and the file holds its own key
  // alone.
  WriteOnFront(path, false);
  EXPECT_EQ(dir.Read(kIni), "[pos]\nonfront=0\n");
  s.alarms[3].times = 44;  // changed since: the state as it is now is saved
  // The shut-down writer saves its own keys and both owed parts in one call, which the checks
  // below read back one by one.
  WriteShutdown(path, s, 1, 2);
  const IniFile saved(path);
  EXPECT_EQ(saved.ReadInteger("timer3", "times", 0), 44);
  EXPECT_EQ(saved.ReadString("timer3", "wavepath", {}), s.alarms[3].wavepath);
  EXPECT_EQ(saved.ReadInteger("timer0", "hh", 0), 4);
  EXPECT_EQ(saved.ReadInteger("timer0", "mm", 0), 20);
  EXPECT_EQ(saved.ReadInteger("pos", "left", 0), 2);
  EXPECT_FALSE(s.unsaved.alarm_options[3]);
  EXPECT_FALSE(s.unsaved.countdown_duration);

  // Owed: slot 2's options with a path a file from Windows cannot hold.
  QFile::remove(path);
  // The folder blocks the save first, so the options are owed before it is known which encoding
  // the file will have.
  QDir().mkpath(path);
  s.alarms[2].wavepath = U("/音/café.wav");
  EXPECT_THROW(WriteAlarmOptions(path, s, 2), IniWriteError);
  QDir().rmdir(path);
  dir.Write(kIni, "; " + Cp932("設定") + "\r\n");
  // The file has become a Windows one, which cannot hold the owed path. The writer must neither
  // throw nor keep the debt, and its own keys have to arrive, as slot 5 at 23 hours shows.
  EXPECT_NO_THROW(WriteAlarmTimes(path, s));
  EXPECT_FALSE(s.unsaved.alarm_options[2]);
  EXPECT_EQ(IniFile(path).ReadInteger("timer5", "hh", -1), 23);
  EXPECT_FALSE(IniFile(path).ValueExists("timer2", "wavepath"));
}

TEST(SettingsTest, TheStartUpRemovesATemporaryFileAKilledSaveLeft) {
  ScratchDir dir;
  dir.Write(kIni, "[pos]\ntop=5\n");
  // The name ends in the id of a process that has ended, which marks the file as left behind and
  // not as part of a save still going on.
  const QString stale = kIni + ".tmp-" + QString::number(EndedProcessId());
  dir.Write(stale, "[pos]\ntop=");
  // The value comes from the settings file, not from the half-written copy, whose top is empty and
  // would give the default 120.
  EXPECT_EQ(LoadFrom(dir).placement.top, 5);
  // Hidden files are listed too, so a leftover cannot escape the check by its name.
  EXPECT_EQ(QDir(dir.Dir()).entryList(QDir::Files | QDir::Hidden), QStringList{kIni});
}

}  // namespace
