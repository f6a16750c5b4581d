// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "TestSupport.h"
#include "platform/IniFile.h"

namespace {

// Runs the settings-file class against real files: number parsing, loosely formatted text, line
// ends, encodings, and saves that must replace a file whole or leave it alone. In most tests Load
// puts bytes at kName in a ScratchDir and opens them, reads and writes work on the text in memory,
// Commit saves it, and a raw read or a second IniFile checks the disk. CommitRefusal reports a
// refused save as a number, so it can also be the exit status of a child started by InChild.
// Changes of user or capabilities happen only in such a child, because they would otherwise affect
// the tests that follow.
const QString kName = QStringLiteral("test.ini");

// Writes the bytes before the IniFile is built, so the object starts from exactly this content.
// The bytes go in unconverted, which lets the tests use invalid encodings and embedded NULs.
IniFile Load(const ScratchDir& dir, const QByteArray& bytes) {
  dir.Write(kName, bytes);
  return IniFile(dir.File(kName));
}

// One text and what it must parse to; nullopt means the text is refused, which is different from
// reading as 0.
struct IntegerCase {
  const char* text;
  std::optional<std::int32_t> value;
};

// Decimals must fit a signed 32-bit integer. Hexadecimal may fill all 32 bits and is then taken as
// a signed pattern, so $FFFFFFFF is -1. The limit is on the value, not the digit count: $000000001
// is 1, while $100000000 is refused. A minus may stand before either form, but a plus only before
// a decimal, so "+$10" is refused.
TEST(IniIntegerTest, ReadsEveryFormAndRejectsTheRest) {
  const std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  const std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  const IntegerCase cases[] = {
      {"0", 0},
      {"42", 42},
      {"+42", 42},
      {"-42", -42},
      {"007", 7},
      {"-0", 0},
      {"2147483647", kMax},
      {"-2147483648", kMin},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"$1E", 30},
      {"$1e", 30},
      {"x1E", 30},
      {"X1e", 30},
      {"0x1E", 30},
      {"0X1e", 30},
      {"-$10", -16},
      {"-0x10", -16},
      {"-x10", -16},
      {"$FFFFFFFF", -1},
      {"$80000015", static_cast<std::int32_t>(0x80000015u)},
      {"$7FFFFFFF", kMax},
      {"-$80000000", kMin},
      {"$000000001", 1},
      {"$100000000", std::nullopt},
      {"$00FFA032", 0x00FFA032},
      {" 12 ", 12},
      {"\t-3\t", -3},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"-", std::nullopt},
      {"+", std::nullopt},
      {"$", std::nullopt},
      {"x", std::nullopt},
      {"0x", std::nullopt},
      {"-$", std::nullopt},
      {"abc", std::nullopt},
      {"12abc", std::nullopt},
      {"1 2", std::nullopt},
      {"1e3", std::nullopt},
      {"1.5", std::nullopt},
      {"--1", std::nullopt},
      {"+-1", std::nullopt},
      {"+$10", std::nullopt},
      {"$G1", std::nullopt},
      {"0x1G", std::nullopt},
      {"\xEF\xBC\x91\xEF\xBC\x92", std::nullopt},  // full-width digits
  };
  for (const IntegerCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseIniInteger(QString::fromUtf8(c.text)), c.value);
  }
}

// One text holds all the irregular forms, and the reads below pick them out. Names of sections and
// keys match without regard to case, and blanks around headers, keys and values do not count.
TEST(IniFileTest, ReadsTheWayHandEditedAndWindowsFilesNeed) {
  ScratchDir dir;
  const IniFile ini = Load(dir,
                           "top=1\n"
                           "[COLOR]\n"
                           "HH=clred\n"
                           "  [ pos ]  \t\n"
                           "\t top \t=\t 12 \t\n"
                           "left=\n"
                           "junk line without an equals sign\n"
                           ";size=9\n"
                           "  ; onfront=0\n"
                           "[quotes]\n"
                           "dq=\"  spaced  \"\n"
                           "sq='single'\n"
                           "mixed=\"a'\n"
                           "lone=\"\n"
                           "inner=a\"b\"c\n"
                           "eq=a=b\n"
                           "[dup]\n"
                           "a=first\n"
                           "a=second\n"
                           "[DUP]\n"
                           "a=third\n"
                           "only_in_second=x\n");
  EXPECT_EQ(ini.ReadString("color", "hh", "none"), "clred");
  EXPECT_EQ(ini.ReadInteger("POS", "TOP", 0), 12);
  // Present but empty is an empty text, and no integer.
  EXPECT_TRUE(ini.ValueExists("pos", "left"));
  // A key that is present with nothing after the equals sign returns its empty text, not the
  // default. The integer read of the same key falls back to 360, because empty text is no number.
  EXPECT_EQ(ini.ReadString("pos", "left", "def"), "");
  EXPECT_EQ(ini.ReadInteger("pos", "left", 360), 360);
  // Comments are never keys.
  EXPECT_FALSE(ini.ValueExists("pos", "size"));
  EXPECT_FALSE(ini.ValueExists("pos", "onfront"));
  EXPECT_FALSE(ini.ValueExists("pos", ";size"));
  // Quotes are taken off only as a matching pair around the whole value, and the blanks inside
  // them survive the trimming. The cases below keep their quotes: one mixes the two kinds, one is
  // a single character, and one has them inside the text.
  EXPECT_EQ(ini.ReadString("quotes", "dq", ""), "  spaced  ");
  EXPECT_EQ(ini.ReadString("quotes", "sq", ""), "single");
  EXPECT_EQ(ini.ReadString("quotes", "mixed", ""), "\"a'");
  EXPECT_EQ(ini.ReadString("quotes", "lone", ""), "\"");
  EXPECT_EQ(ini.ReadString("quotes", "inner", ""), "a\"b\"c");
  // Only the first equals sign separates key and value, so later ones belong to the value.
  EXPECT_EQ(ini.ReadString("quotes", "eq", ""), "a=b");
  // The first of duplicate sections and keys wins; the second section is not consulted.
  EXPECT_EQ(ini.ReadString("dup", "a", ""), "first");
  EXPECT_EQ(ini.ReadString("dup", "only_in_second", "def"), "def");
  // A key before the first header belongs to no section.
  EXPECT_EQ(ini.ReadInteger("pos", "top", 0), 12);
  // The empty section name is no way to reach keys that stand before the first header.
  EXPECT_FALSE(ini.ValueExists("", "top"));
  // Missing sections and keys give the default.
  EXPECT_EQ(ini.ReadString("nowhere", "hh", "def"), "def");
  EXPECT_EQ(ini.ReadInteger("color", "mm", -7), -7);
}

// Any non-zero integer is true, including -1. Text that is no integer gives the default; "text" is
// read with both defaults, since one read alone could not tell the default from a fixed answer.
TEST(IniFileTest, ReadsBooleansAsIntegers) {
  ScratchDir dir;
  const IniFile ini = Load(dir, "[b]\ntwo=2\nzero=0\nminus=-1\nhexzero=$0\ntext=abc\nempty=\n");
  EXPECT_TRUE(ini.ReadBool("b", "two", false));
  EXPECT_FALSE(ini.ReadBool("b", "zero", true));
  EXPECT_TRUE(ini.ReadBool("b", "minus", false));
  EXPECT_FALSE(ini.ReadBool("b", "hexzero", true));
  EXPECT_TRUE(ini.ReadBool("b", "text", true));
  EXPECT_FALSE(ini.ReadBool("b", "text", false));
  EXPECT_TRUE(ini.ReadBool("b", "empty", true));
  EXPECT_TRUE(ini.ReadBool("b", "missing", true));
}

// A new line takes the first line end found in the file, not that of its neighbour. When the last
// line has no end, it must get one before c=3 is added, or the two would join into "b=2c=3".
TEST(IniFileTest, ReadsEveryLineEndAndKeepsTheOneFound) {
  struct Case {
    const char* name;
    QByteArray text;
    QString expected_after_write;
  };
  const Case cases[] = {
      {"LF", "[s]\na=1\nb=2\n", "[s]\na=1\nb=2\nc=3\n"},
      {"CRLF", "[s]\r\na=1\r\nb=2\r\n", "[s]\r\na=1\r\nb=2\r\nc=3\r\n"},
      {"CR", "[s]\ra=1\rb=2\r", "[s]\ra=1\rb=2\rc=3\r"},
      {"no final line end", "[s]\na=1\nb=2", "[s]\na=1\nb=2\nc=3\n"},
      {"mixed: each line keeps its own, a new one takes the first", "[s]\r\na=1\nb=2\r",
       "[s]\r\na=1\nb=2\rc=3\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    IniFile ini = Load(dir, c.text);
    EXPECT_EQ(ini.ReadInteger("s", "a", 0), 1);
    EXPECT_EQ(ini.ReadInteger("s", "b", 0), 2);
    ini.WriteInteger("s", "c", 3);
    EXPECT_EQ(ini.Text(), c.expected_after_write);
  }
}

// With the mark left in place, the first line would begin with three extra bytes and not be seen
// as a header. It is skipped for reading but must still be there after the save.
TEST(IniFileTest, SkipsAndKeepsAByteOrderMark) {
  ScratchDir dir;
  IniFile ini = Load(dir, "\xEF\xBB\xBF[s]\na=1\n");
  EXPECT_EQ(ini.ReadInteger("s", "a", 0), 1);
  ini.WriteInteger("s", "a", 2);
  ini.Commit();
  EXPECT_EQ(dir.Read(kName), QByteArray("\xEF\xBB\xBF[s]\na=2\n"));
}

// The limit counts stored bytes, not QString units, and a character that does not fit is dropped
// whole. For three-byte characters 2047 / 3 gives 682 of them, or 2046 bytes; for four-byte ones
// 2047 / 4 gives 511, or 2044 bytes.
TEST(IniFileTest, CutsLongValuesTo2047BytesOnACharacterBoundary) {
  struct Case {
    const char* name;
    QString value;
    QString expected;
  };
  const QString a = QString::fromUtf8("\xE3\x81\x82");          // 3 bytes
  const QString e = QString::fromUtf8("\xC3\xA9");              // 2 bytes
  // Outside the basic plane, so it takes two QString units; a cut made by units could leave half
  // of it behind.
  const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");  // 4 bytes, two UTF-16 units
  const Case cases[] = {
      {"2047 ASCII", QString(2047, u'x'), QString(2047, u'x')},
      {"3000 ASCII", QString(3000, u'x'), QString(2047, u'x')},
      {"Japanese", a.repeated(1000), a.repeated(682)},
      {"two-byte character across the cut", QString(2046, u'x') + e, QString(2046, u'x')},
      {"two-byte character up to the cut", QString(2045, u'x') + e + u'y', QString(2045, u'x') + e},
      {"four-byte character across the cut", QString(2045, u'x') + smile, QString(2045, u'x')},
      {"four-byte characters", smile.repeated(600), smile.repeated(511)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const IniFile ini = Load(dir, "[s]\nv=" + c.value.toUtf8() + "\n");
    const QString read = ini.ReadString("s", "v", "");
    // Measured again in UTF-8, since the length of a QString says nothing about its bytes.
    EXPECT_LE(read.toUtf8().size(), 2047);
    EXPECT_EQ(read, c.expected);
  }
}

// Checks where a write lands and that the other lines stay as they are. The text is compared both
// in memory and after Commit, so a fault in saving can be told from one in editing.
TEST(IniFileTest, WritesInPlaceAndAppendsWhereTheyBelong) {
  struct Case {
    const char* name;
    QByteArray before;
    const char* section;
    const char* key;
    const char* value;
    QString after;
  };
  // A replaced line keeps its key's spelling but loses its indentation and the blanks around the
  // equals sign. A new key goes straight after the last key of its section, ahead of blank lines
  // and comments that lead into the next one. In a section without keys it follows the header,
  // which is why a=2 lands above ;a=1. With duplicates, the write changes the same first entry
  // that a read would return.
  const Case cases[] = {
      {"replace keeps every other line", "; head\n[s]\na=1\njunk\nb=2\n", "s", "a", "9",
       "; head\n[s]\na=9\njunk\nb=2\n"},
      {"replace keeps the key as spelled", "[COLOR]\n  HH = clred \n", "color", "hh", "clRed",
       "[COLOR]\nHH=clRed\n"},
      {"new key after the last key of its section", "[a]\nx=1\n\n; about b\n[b]\ny=2\n", "A", "z",
       "3", "[a]\nx=1\nz=3\n\n; about b\n[b]\ny=2\n"},
      {"new key in a section without keys", "[a]\n[b]\ny=2\n", "a", "z", "3",
       "[a]\nz=3\n[b]\ny=2\n"},
      {"new section at the end", "[a]\nx=1\n", "c", "k", "v", "[a]\nx=1\n[c]\nk=v\n"},
      {"new section after lines of no section", "loose=1\n", "c", "k", "v", "loose=1\n[c]\nk=v\n"},
      {"empty file", "", "s", "a", "1", "[s]\na=1\n"},
      {"duplicate key: the first changes", "[s]\na=1\na=2\n[S]\na=3\n", "s", "a", "7",
       "[s]\na=7\na=2\n[S]\na=3\n"},
      {"duplicate section: the first grows", "[s]\na=1\na=2\n\n[S]\na=3\n", "s", "b", "5",
       "[s]\na=1\na=2\nb=5\n\n[S]\na=3\n"},
      {"a comment that looks like the key", "[s]\n;a=1\n", "s", "a", "2", "[s]\na=2\n;a=1\n"},
      {"a key before the first header is not the section's", "a=1\n[s]\n", "s", "a", "2",
       "a=1\n[s]\na=2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    IniFile ini = Load(dir, c.before);
    ini.WriteString(c.section, c.key, c.value);
    EXPECT_EQ(ini.Text(), c.after);
    ini.Commit();
    EXPECT_EQ(QString::fromUtf8(dir.Read(kName)), c.after);
  }
}

// The reader trims blanks and strips matching quotes, so a value such as "  leading" or "'quoted'"
// comes back intact only if the writer protects it. The test fixes the result of the round trip,
// not the form in the file.
TEST(IniFileTest, EveryValueReadsBackAsWritten) {
  const QString values[] = {
      QString(),
      QStringLiteral("plain"),
      QStringLiteral("  leading"),
      QStringLiteral("trailing\t"),
      QStringLiteral("\"quoted\""),
      QStringLiteral("'quoted'"),
      QStringLiteral("\""),
      QStringLiteral("x=y"),
      QStringLiteral(";not a comment"),
      QStringLiteral("[not a section]"),
      QString::fromUtf8("/home/\xE5\xA4\xAA\xE9\x83\x8E/\xE3\x83\x9C\xE3\x82\xBF\xE3\x83\xB3.bmp"),
  };
  ScratchDir dir;
  {
    IniFile ini(dir.File(kName));
    for (int i = 0; i < static_cast<int>(std::size(values)); ++i)
      ini.WriteString("s", QStringLiteral("v%1").arg(i), values[i]);
    ini.Commit();
  }
  // A second object reads the file anew, so the values come from disk and not from the writer's
  // memory.
  const IniFile ini(dir.File(kName));
  for (int i = 0; i < static_cast<int>(std::size(values)); ++i) {
    SCOPED_TRACE(values[i].toStdString());
    // The default differs from every value in the list, so a key that was lost shows up, even for
    // the empty value.
    EXPECT_EQ(ini.ReadString("s", QStringLiteral("v%1").arg(i), "def"), values[i]);
  }
}

// Each CR and each LF becomes one space, so the CRLF leaves two. Kept as they are, they would turn
// one value into a new section header and a key of its own.
TEST(IniFileTest, LineBreaksInAValueCannotSplitTheFile) {
  ScratchDir dir;
  IniFile ini(dir.File(kName));
  ini.WriteString("s", "v", "a\n[evil]\r\nb=1");
  ini.WriteString("s", "w", "2");
  EXPECT_EQ(ini.Text(), "[s]\nv=a [evil]  b=1\nw=2\n");
}

// Integers are stored in decimal and booleans as 1 and 0, the forms that ReadInteger and ReadBool
// take back.
TEST(IniFileTest, WritesIntegersAndBooleansInTheirStoredForms) {
  ScratchDir dir;
  IniFile ini(dir.File(kName));
  ini.WriteInteger("s", "neg", -30);
  ini.WriteInteger("s", "min", std::numeric_limits<std::int32_t>::min());
  ini.WriteBool("s", "t", true);
  ini.WriteBool("s", "f", false);
  EXPECT_EQ(ini.Text(), "[s]\nneg=-30\nmin=-2147483648\nt=1\nf=0\n");
}

// Content that makes no sense as settings must not hide a good key further down, and a save must
// not drop or merge any of its lines.
TEST(IniFileTest, SurvivesJunkAndKeepsItsLines) {
  // Has NULs inside, so the size has to be passed on with it; "sizeof kNuls - 1" leaves out only
  // the terminator the compiler adds. Without a size the text would end at the first NUL.
  static const char kNuls[] = "[s]\0\nx=\0\0\n\0junk\0\nkeep=1\n";
  QByteArray binary;
  // A fixed pattern that runs through the byte values, line ends included, and is the same on each
  // run. Its first line end is an LF: at i = 194 the sum is 7178, which is 28 * 256 + 10. The
  // added line copies that end, and the LF count below relies on it.
  for (int i = 0; i < 65536; ++i) binary.append(static_cast<char>((i * 37 + i / 251) & 0xFF));
  struct Case {
    const char* name;
    QByteArray text;
  };
  const Case cases[] = {
      {"NUL bytes", QByteArray(kNuls, sizeof kNuls - 1)},
      {"not UTF-8", "[s]\nx=\xFF\xFE\xC3\n\x80\x81 junk\nkeep=1\n"},
      {"binary junk", binary + "\n[s]\nkeep=1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    IniFile ini = Load(dir, c.text);
    EXPECT_EQ(ini.ReadInteger("s", "keep", 0), 1);
    const qsizetype lines_before = ini.Text().count(u'\n');
    ini.WriteInteger("s", "added", 5);
    ini.Commit();
    const IniFile again(dir.File(kName));
    EXPECT_EQ(again.ReadInteger("s", "keep", 0), 1);
    EXPECT_EQ(again.ReadInteger("s", "added", 0), 5);
    // Exactly one line was added, and nothing else gained or lost a line end. This counts LF only,
    // so each case must have LF as its first line end.
    EXPECT_EQ(again.Text().count(u'\n'), lines_before + 1);
  }
}

// Reading cuts the value to 2047 bytes, but the stored line must stay whole. The final comparison
// would fail if the cut value were ever written back, and it also covers a huge line that is no
// key at all.
TEST(IniFileTest, HandlesAFiveMegabyteLine) {
  ScratchDir dir;
  const QByteArray big(5 * 1024 * 1024, 'x');
  IniFile ini = Load(dir, "[s]\nbig=" + big + "\nafter=1\n" + big + "\n");
  EXPECT_EQ(ini.ReadString("s", "big", "").size(), 2047);
  EXPECT_EQ(ini.ReadInteger("s", "after", 0), 1);
  ini.WriteInteger("s", "after", 2);
  ini.Commit();
  EXPECT_EQ(dir.Read(kName), "[s]\nbig=" + big + "\nafter=2\n" + big + "\n");
}

// Builds 50000 sections of two lines each, then touches the first, the last and every thousandth.
// An editor that scanned or copied the whole text for each step would show here as a very slow
// test.
TEST(IniFileTest, HandlesAHundredThousandLines) {
  QByteArray text;
  for (int i = 0; i < 50000; ++i)
    text += "[s" + QByteArray::number(i) + "]\nk=" + QByteArray::number(i) + "\n";
  ScratchDir dir;
  IniFile ini = Load(dir, text);
  EXPECT_EQ(ini.ReadInteger("s0", "k", -1), 0);
  EXPECT_EQ(ini.ReadInteger("s49999", "k", -1), 49999);
  for (int i = 0; i < 50000; i += 1000) ini.WriteInteger("s" + QString::number(i), "n", i);
  ini.WriteInteger("s0", "k", 7);
  ini.Commit();
  const IniFile again(dir.File(kName));
  EXPECT_EQ(again.ReadInteger("s0", "k", -1), 7);
  EXPECT_EQ(again.ReadInteger("s49000", "n", -1), 49000);
  EXPECT_EQ(again.ReadInteger("s49999", "k", -1), 49999);
  // The loop adds a key to sections 0, 1000 and so on up to 49000, which is 50 new lines. Setting
  // k in s0 replaces a line and adds none.
  EXPECT_EQ(again.Text().count(u'\n'), 100000 + 50);
}

// Opening a path with no file is no error: the reads give their defaults, and the file first
// appears at Commit.
TEST(IniFileTest, CommitCreatesAMissingFileAndLeavesNothingBesideIt) {
  ScratchDir dir;
  IniFile ini(dir.File(kName));
  EXPECT_FALSE(ini.ValueExists("s", "a"));
  EXPECT_EQ(ini.ReadInteger("s", "a", 4), 4);
  ini.WriteInteger("s", "a", 1);
  EXPECT_FALSE(QFile::exists(dir.File(kName)));
  ini.Commit();
  EXPECT_EQ(dir.Read(kName), "[s]\na=1\n");
  // Hidden entries are listed as well, so a temporary file whose name starts with a dot would also
  // be found.
  EXPECT_EQ(QDir(dir.Dir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{kName});
}

// Writes a key and commits: 0 when the commit is refused with an error that
// names the file, 1 when it is not refused, 2 when the error is not the
// expected one.
int CommitRefusal(IniFile& ini, const char* reason = "") {
  // Changes a value first, so that there is something to save and the commit has to attempt it.
  ini.WriteInteger("s", "a", 99);
  try {
    ini.Commit();
    return 1;
  } catch (const IniWriteError& e) {
    // Compares the whole message, not just a part of it: the path, the fixed text, and the reason
    // in full-width brackets if one was given. An empty reason stands for a message without
    // brackets, so an unexpected reason counts as a mismatch.
    const bool named =
        e.path() == ini.Path() &&
        QString::fromUtf8(e.what()) ==
            ini.Path() + QString::fromUtf8(" に書き込めません") +
                (*reason ? QString::fromUtf8("（%1）").arg(QString::fromUtf8(reason)) : QString());
    if (!named) std::printf("refused with: %s\n", e.what());
    return named ? 0 : 2;
  }
}

// The error names the file, and whatever stood at the path is left as it was.
void ExpectCommitRefused(IniFile& ini) { EXPECT_EQ(CommitRefusal(ini), 0) << "1: not refused"; }

// The file inside makes the folder non-empty and shows that nothing in it was cleared to make room
// for the save.
TEST(IniFileTest, CommitThrowsWhenThePathIsADirectory) {
  ScratchDir dir;
  QDir().mkpath(dir.File(kName));
  dir.Write(kName + "/inside", "kept");
  IniFile ini(dir.File(kName));
  ExpectCommitRefused(ini);
  EXPECT_TRUE(QFileInfo(dir.File(kName)).isDir());
  EXPECT_EQ(dir.Read(kName + "/inside"), "kept");
}

// A save must not create the parent folder; the last check would notice one made on the way to the
// failure.
TEST(IniFileTest, CommitThrowsWhenTheFolderIsMissing) {
  ScratchDir dir;
  IniFile ini(dir.File("missing/") + kName);
  ExpectCommitRefused(ini);
  EXPECT_FALSE(QFile::exists(dir.File("missing")));
}

// Permissions are met as an ordinary user meets them, also when the tests run
// as root.
TEST(IniFileTest, CommitThrowsInAReadOnlyFolderAndKeepsTheOldFile) {
  // Permission bits do not bind root, so the checks mean something only for an ordinary user. The
  // body runs only where the helper returns true.
  if (!OrdinaryUserRunsThis()) return;
  ScratchDir dir;
  const QByteArray old = "; mine\n[s]\na=1\n";
  dir.Write(kName, old);
  IniFile ini(dir.File(kName));
  // Without write permission on the folder, no entry in it can be created, renamed or removed,
  // although the file itself is still writable.
  ASSERT_TRUE(QFile::setPermissions(dir.Dir(), QFile::ReadOwner | QFile::ExeOwner));
  ExpectCommitRefused(ini);
  // Given back before the checks, since entries in a folder without write permission cannot be
  // removed afterwards.
  QFile::setPermissions(dir.Dir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  EXPECT_EQ(dir.Read(kName), old);
  EXPECT_EQ(QDir(dir.Dir()).entryList(QDir::Files | QDir::Hidden), QStringList{kName});
}

// A rename needs write permission on the folder only, so it would replace either file without
// complaint. The save must therefore respect the permissions of the file itself. For the
// unreadable one this also protects its content, which could not be loaded and would otherwise be
// lost.
TEST(IniFileTest, CommitThrowsForAReadOnlyOrUnreadableFileAndKeepsIt) {
  if (!OrdinaryUserRunsThis()) return;
  struct Case {
    const char* name;
    QFile::Permissions permissions;
  };
  const Case cases[] = {
      {"read-only", QFile::ReadOwner},
      {"unreadable", QFile::WriteOwner},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const QByteArray old = "; mine\n[s]\na=1\n";
    dir.Write(kName, old);
    ASSERT_TRUE(QFile::setPermissions(dir.File(kName), c.permissions));
    IniFile ini(dir.File(kName));
    ExpectCommitRefused(ini);
    // The raw read below needs the read permission that the second case took away.
    QFile::setPermissions(dir.File(kName), QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(dir.Read(kName), old);
  }
}

// A disk that fills up while the file is written: the write fails part way
// (here at a file size limit, which binds root as well), the error names the
// file, the old file stays and nothing is left beside it.
TEST(IniFileTest, CommitThrowsWhenTheDiskIsFullAndKeepsTheOldFile) {
  ScratchDir dir;
  const QByteArray old = "; mine\n[s]\na=1\n";
  dir.Write(kName, old);
  IniFile ini(dir.File(kName));
  // Makes the new content well over 1000 bytes, so it cannot fit under the 64-byte limit set
  // below.
  ini.WriteString("s", "long", QString(1000, u'x'));
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Lowers only the soft limit. The hard limit stays as it was, because a process without
  // privileges could not raise it again to restore the old setting.
  const rlimit small{64, saved.rlim_max};
  // Past the limit a write fails instead of the process being stopped.
  const auto previous = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The result is kept and checked only after the limit and the signal handling are back. The
  // limit holds for every file the process writes, including one the test output may go to.
  const int refused = CommitRefusal(ini);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, previous);
  EXPECT_EQ(refused, 0) << "1: not refused";
  EXPECT_EQ(dir.Read(kName), old);
  EXPECT_EQ(QDir(dir.Dir()).entryList(QDir::Files | QDir::Hidden), QStringList{kName});
}

// ---------------------------------------------------------------------------
// Files that are not UTF-8, and every byte the program does not own

// Bytes of no line end, from a seeded generator.
QByteArray RandomBytes(qsizetype size, unsigned seed, bool line_ends) {
  // The sequence of mt19937 is fixed by the C++ standard, so a given seed gives the same bytes on
  // every machine and a failure can be repeated.
  std::mt19937 gen(seed);
  QByteArray out(size, Qt::Uninitialized);
  for (char& c : out) {
    c = static_cast<char>(gen() & 0xFF);
    // Without line ends the result stays a single line, which the 16 MB case needs. Replacing the
    // byte, rather than leaving it out, keeps the requested size.
    if (!line_ends && (c == '\r' || c == '\n')) c = 'z';
  }
  return out;
}

// Later tests build their input and their expected bytes with Cp932, so the helper is first
// checked against literal bytes. If this test fails, failures of the other encoding tests say
// little.
TEST(IniEncodingTest, TheCodePageOfWindowsIsTheOneExpected) {
  // The bytes of Windows itself, with the characters whose second byte is "\" or "]".
  EXPECT_EQ(Cp932("ソフト表示"), QByteArray("\x83\x5C\x83\x74\x83\x67\x95\x5C\x8E\xA6"));
  EXPECT_EQ(Cp932("ゾ"), QByteArray("\x83\x5D"));
  EXPECT_EQ(Cp932("ｱ～"), QByteArray("\xB1\x81\x60"));
}

// Plain ASCII and NULs count as UTF-8, as does any file with a byte-order mark. Otherwise invalid
// sequences switch the file to the code page, whatever encoding they really come from: EUC-JP and
// Latin-1 end up there too. Overlong forms, surrogates and values above U+10FFFF are invalid
// UTF-8, so a lenient decoder would fail here.
TEST(IniEncodingTest, AFileWhoseNonAsciiLinesAreNotUtf8WritesInTheWindowsCodePage) {
  struct Case {
    const char* name;
    QByteArray head;
    IniEncoding encoding;
  };
  const Case cases[] = {
      {"nothing", "", IniEncoding::Utf8},
      {"ASCII", "; plain\n", IniEncoding::Utf8},
      {"UTF-8 Japanese", "; \xE8\xA8\xAD\xE5\xAE\x9A \xF0\x9F\x98\x80\n", IniEncoding::Utf8},
      {"NUL bytes", QByteArray("x\0y\n", 4), IniEncoding::Utf8},
      {"byte-order mark, then bytes that are not UTF-8", "\xEF\xBB\xBF; \xFF\n", IniEncoding::Utf8},
      {"Shift_JIS", "; " + Cp932("設定") + "\n", IniEncoding::Cp932},
      {"EUC-JP", "; \xC6\xFC\xCB\xDC\xB8\xEC\n", IniEncoding::Cp932},
      {"Latin-1", "; caf\xE9 na\xEFve\n", IniEncoding::Cp932},
      {"lone continuation byte", "; \x80\n", IniEncoding::Cp932},
      {"sequence cut by the line end", "; \xE3\x81\n", IniEncoding::Cp932},
      {"sequence cut by the end of the file", "[s]\na=1\n\xE3\x81", IniEncoding::Cp932},
      {"overlong two bytes", "; \xC0\xAF\n", IniEncoding::Cp932},
      {"overlong three bytes", "; \xE0\x80\xAF\n", IniEncoding::Cp932},
      {"overlong four bytes", "; \xF0\x80\x80\xAF\n", IniEncoding::Cp932},
      {"surrogate", "; \xED\xA0\x80\n", IniEncoding::Cp932},
      {"beyond U+10FFFF", "; \xF4\x90\x80\x80\n", IniEncoding::Cp932},
      {"five-byte form", "; \xF8\x88\x80\x80\x80\n", IniEncoding::Cp932},
      {"FE and FF", "; \xFE\xFF\n", IniEncoding::Cp932},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const IniFile ini = Load(dir, c.head + "[s]\na=1\n");
    EXPECT_EQ(ini.Encoding(), c.encoding);
    EXPECT_EQ(ini.ReadInteger("s", "a", 0), 1);
  }
  ScratchDir dir;
  // With no bytes to judge by, the encoding is UTF-8.
  EXPECT_EQ(IniFile(dir.File(kName)).Encoding(), IniEncoding::Utf8) << "a new file";
}

// In this code page the second byte of a character can equal an ASCII sign, so the line has to be
// taken apart by characters, not by bytes. Several values and one section name are chosen to hit
// exactly that.
TEST(IniEncodingTest, ReadsAWindowsFileInItsCodePage) {
  ScratchDir dir;
  const IniFile ini = Load(dir, "; " + Cp932("ポコリンの設定") + "\r\n" +
                                    "[bitmap]\r\n"
                                    "daiza=/home/" +
                                    Cp932("太郎/ソフト/表示") + ".bmp\r\n" + "button=\"" +
                                    Cp932("表") + "\"\r\n" + "[" + Cp932("ゾーン") + "]\r\n" +
                                    "k=7\r\n"
                                    "long=" +
                                    Cp932("あ").repeated(1500) + "\r\n" + "odd=x" +
                                    Cp932("あ").repeated(1500) + "\r\n");
  ASSERT_EQ(ini.Encoding(), IniEncoding::Cp932);
  EXPECT_EQ(ini.ReadString("bitmap", "daiza", ""), QString::fromUtf8("/home/太郎/ソフト/表示.bmp"));
  // A "\" as second byte is part of its character, not a quote or a separator.
  EXPECT_EQ(ini.ReadString("bitmap", "button", ""), QString::fromUtf8("表"));
  // A "]" as second byte does not end the section name.
  EXPECT_EQ(ini.ReadInteger(QString::fromUtf8("ゾーン"), "k", 0), 7);
  // The 2047-byte cut counts bytes of the code page and never splits a character.
  EXPECT_EQ(ini.ReadString(QString::fromUtf8("ゾーン"), "long", ""),
            QString::fromUtf8("あ").repeated(1023));
  // The single-byte x shifts the characters by one: 1 + 1023 * 2 is exactly 2047, so the cut falls
  // right at a boundary. In the value before it, 1023 characters fill only 2046 bytes and the last
  // byte stays unused.
  EXPECT_EQ(ini.ReadString(QString::fromUtf8("ゾーン"), "odd", ""),
            u'x' + QString::fromUtf8("あ").repeated(1023));
}

// Each line reads in its own encoding, and the keys written follow the
// encoding most other non-ASCII lines of the file use; lines not written come
// back byte for byte.
TEST(IniEncodingTest, EachLineReadsInItsOwnEncodingAndWritesFollowTheOtherLines) {
  // One expected read. These are checked before the write and again after the save, which shows
  // that the write left the other lines readable.
  struct Read {
    const char* section;
    const char* key;
    const char* value;  // UTF-8
  };
  // The button line is the one each case overwrites, and written_path says in which encoding its
  // new value must be stored.
  struct Case {
    const char* name;
    QByteArray file;
    std::vector<Read> reads;
    IniEncoding encoding;     // of the keys written
    QByteArray written_path;  // bitmap/button = "/home/太郎.bmp" as stored
  };
  const QByteArray taro_utf8 = "/home/\xE5\xA4\xAA\xE9\x83\x8E.bmp";
  const QByteArray taro_cp932 = "/home/" + Cp932("太郎") + ".bmp";
  const QByteArray dial_utf8 =
      "/home/\xE6\x96\x87\xE5\xAD\x97\xE7\x9B\xA4\xE3\x81\xAE\xE7\xB5\xB5.bmp";
  const char* dial = "/home/文字盤の絵.bmp";
  // Only lines with non-ASCII bytes count, one each, however many such characters they hold. In
  // the first case a stray byte in a comment stands against one UTF-8 path; that is a tie, and a
  // tie goes to UTF-8, as in the last case. With one UTF-8 line against two in the code page, the
  // code page wins.
  const Case cases[] = {
      {"UTF-8 with one stray byte in a comment",
       "; my settings \xFF\n[bitmap]\nfacepath=" + dial_utf8 + "\nbutton=/x.bmp\n",
       {{"bitmap", "facepath", dial}},
       IniEncoding::Utf8,
       taro_utf8},
      {"UTF-8 with one stray byte in a key's line",
       "[bitmap]\nfacepath=" + dial_utf8 + "\nbutton=/\xFF.bmp\n[timer]\nwavepath=/" +
           "\xE9\x9F\xB3.wav\n",
       {{"bitmap", "facepath", dial}, {"timer", "wavepath", "/音.wav"}},
       IniEncoding::Utf8,
       taro_utf8},
      {"UTF-8 with one stray byte in an unknown key",
       "[bitmap]\nmine=\xFF\xFE\x80\nfacepath=" + dial_utf8 + "\nbutton=/x.bmp\n",
       {{"bitmap", "facepath", dial}},
       IniEncoding::Utf8,
       taro_utf8},
      {"CP932 throughout",
       "; " + Cp932("設定") + "\r\n[bitmap]\r\nfacepath=/home/" + Cp932("文字盤の絵") +
           ".bmp\r\nbutton=/x.bmp\r\n",
       {{"bitmap", "facepath", dial}},
       IniEncoding::Cp932,
       taro_cp932},
      {"mixed halves, more UTF-8",
       "[a]\nk=\xE8\xA8\xAD\xE5\xAE\x9A\nj=\xE8\xA8\xAD\n[b]\nk=" + Cp932("花子") +
           "\n[bitmap]\nbutton=/x.bmp\n",
       {{"a", "k", "設定"}, {"a", "j", "設"}, {"b", "k", "花子"}},
       IniEncoding::Utf8,
       taro_utf8},
      {"mixed halves, more CP932",
       "[a]\nk=\xE8\xA8\xAD\xE5\xAE\x9A\n[b]\nk=" + Cp932("花子") + "\nj=" + Cp932("漢字") +
           "\n[bitmap]\nbutton=/x.bmp\n",
       {{"a", "k", "設定"}, {"b", "k", "花子"}, {"b", "j", "漢字"}},
       IniEncoding::Cp932,
       taro_cp932},
      {"mixed halves, as many of each",
       "[a]\nk=\xE8\xA8\xAD\xE5\xAE\x9A\n[b]\nk=" + Cp932("花子") + "\n[bitmap]\nbutton=/x.bmp\n",
       {{"a", "k", "設定"}, {"b", "k", "花子"}},
       IniEncoding::Utf8,
       taro_utf8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    IniFile ini = Load(dir, c.file);
    for (const Read& r : c.reads)
      EXPECT_EQ(ini.ReadString(r.section, r.key, ""), QString::fromUtf8(r.value)) << r.key;
    EXPECT_EQ(ini.Encoding(), c.encoding);
    ini.WriteString("bitmap", "button", QString::fromUtf8("/home/太郎.bmp"));
    ini.Commit();
    QByteArray expected = c.file;
    // Each file contains just one of the two placeholders, so one of these calls changes nothing.
    // All other bytes of the expected file come straight from the input.
    expected.replace("button=/x.bmp", "button=" + c.written_path);
    expected.replace("button=/\xFF.bmp", "button=" + c.written_path);
    EXPECT_EQ(dir.Read(kName), expected);
    const IniFile again(dir.File(kName));
    EXPECT_EQ(again.ReadString("bitmap", "button", ""), QString::fromUtf8("/home/太郎.bmp"));
    for (const Read& r : c.reads)
      EXPECT_EQ(again.ReadString(r.section, r.key, ""), QString::fromUtf8(r.value)) << r.key;
  }
}

// A value whose code-page bytes happen to be valid UTF-8 would read back as
// other text: that one line goes in UTF-8, which reads back as written.
TEST(IniEncodingTest, ACodePageLineThatWouldReadAsUtf8IsWrittenInUtf8) {
  ScratchDir dir;
  // The Japanese comment is what puts the file in the code page, so both writes below start out as
  // code-page writes.
  const QByteArray file = "; " + Cp932("設定") + "\n[s]\na=1\n";
  IniFile ini = Load(dir, file);
  ASSERT_EQ(ini.Encoding(), IniEncoding::Cp932);
  // "凜ア" is EA A3 83 41 in the code page: a three-byte UTF-8 character and "A".
  ASSERT_EQ(Cp932("凜ア"), QByteArray("\xEA\xA3\x83\x41"));
  ini.WriteString("s", "a", QString::fromUtf8("凜ア"));
  // On its own this character is EA A3, a three-byte UTF-8 sequence without its end. It cannot be
  // mistaken for UTF-8 and so stays in the code page, which shows that the switch is made per line
  // and not for the whole file.
  ini.WriteString("s", "b", QString::fromUtf8("凜"));
  ini.Commit();
  EXPECT_EQ(dir.Read(kName),
            "; " + Cp932("設定") + "\n[s]\na=\xE5\x87\x9C\xE3\x82\xA2\nb=" + Cp932("凜") + "\n");
  const IniFile again(dir.File(kName));
  EXPECT_EQ(again.ReadString("s", "a", ""), QString::fromUtf8("凜ア"));
  EXPECT_EQ(again.ReadString("s", "b", ""), QString::fromUtf8("凜"));
}

// A character the code page cannot hold must be refused, not replaced by a question mark, which
// would silently store another path. The same emoji is accepted by the UTF-8 file, so the refusal
// depends on the file and not on the character.
TEST(IniEncodingTest, WritesInTheFilesEncodingAndRefusesWhatItCannotHold) {
  struct Case {
    const char* name;
    QByteArray file;
    const char* value;                 // UTF-8
    std::optional<QByteArray> stored;  // nothing: refused
  };
  const QByteArray sjis = "; " + Cp932("設定") + "\n[s]\na=1\n";
  const QByteArray utf8 = "; \xE8\xA8\xAD\xE5\xAE\x9A\n[s]\na=1\n";
  // The wave dash value is split into two literals on purpose: a hexadecimal escape runs on as
  // long as digits follow, so a "b" directly after \x9C would become part of it.
  const Case cases[] = {
      {"Japanese into a Windows file", sjis, "/home/太郎/ボタン.bmp",
       "/home/\x91\xBE\x98\x59/\x83\x7B\x83\x5E\x83\x93.bmp"},
      {"half-width katakana into a Windows file", sjis, "ｱ", QByteArray("\xB1")},
      {"Japanese into a UTF-8 file", utf8, "/home/太郎", "/home/\xE5\xA4\xAA\xE9\x83\x8E"},
      {"accented letter into a Windows file", sjis, "/caf\xC3\xA9", std::nullopt},
      {"wave dash into a Windows file", sjis,
       "a\xE3\x80\x9C"
       "b",
       std::nullopt},
      {"yen sign into a Windows file", sjis, "\xC2\xA5", std::nullopt},
      {"emoji into a Windows file", sjis, "\xF0\x9F\x98\x80", std::nullopt},
      {"emoji into a UTF-8 file", utf8, "\xF0\x9F\x98\x80", QByteArray("\xF0\x9F\x98\x80")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    IniFile ini = Load(dir, c.file);
    // Each accepted value is written twice, once over an existing key and once as a new one, so
    // that both ways of changing the text are covered.
    if (c.stored) {
      ini.WriteString("s", "a", QString::fromUtf8(c.value));
      ini.WriteString("s", "b", QString::fromUtf8(c.value));
      ini.Commit();
      QByteArray expected = c.file;
      expected.replace("a=1\n", "a=" + *c.stored + "\nb=" + *c.stored + "\n");
      EXPECT_EQ(dir.Read(kName), expected);
      EXPECT_EQ(IniFile(dir.File(kName)).ReadString("s", "a", ""), QString::fromUtf8(c.value));
    } else {
      // The refusal comes from WriteString itself, before any Commit. The second call names a
      // section that does not exist yet, and the comparison after it shows that no header was
      // added before the error.
      EXPECT_THROW(ini.WriteString("s", "a", QString::fromUtf8(c.value)), IniWriteError);
      EXPECT_THROW(ini.WriteString("new", "b", QString::fromUtf8(c.value)), IniWriteError);
      EXPECT_EQ(ini.Bytes(), c.file);
    }
  }
  // A lone surrogate has no UTF-8 form at all.
  ScratchDir dir;
  IniFile ini = Load(dir, utf8);
  // Even UTF-8 has a limit: half of a surrogate pair is no character, so it is refused like the
  // others.
  EXPECT_THROW(ini.WriteString("s", "a", QString(QChar(0xD800))), IniWriteError);
}

TEST(IniFileBytesTest, EveryLineAWriteDoesNotOwnComesBackByteForByte) {
  // Each file: foreign lines, then section s with its key a, then more
  // foreign lines that start with a section of their own. A write changes a,
  // adds b after it and adds a section at the end; nothing else may change.
  struct Case {
    const char* name;
    QByteArray head;
    // Differs from the line ends in head in some cases, to tell the end of the edited line from
    // the one given to new lines.
    QByteArray s_end;  // the line end of "[s]" and of "a=1"
    QByteArray tail;
    IniEncoding encoding;
  };
  // The length of 13 is the full count of bytes, NULs included. It must be changed together with
  // the text, or the case would be cut short or read past the literal.
  const QByteArray nuls("; \0NUL\0\r\nx=\0\n", 13);
  // With two byte-order marks directly before the header, the section must still be found, so
  // skipping just one mark is not enough. The last rows leave the final line open, some even in
  // the middle of a character.
  const Case cases[] = {
      {"Shift_JIS with Japanese paths and comments",
       "; " + Cp932("ポコリンの設定") + "\r\n[bitmap]\r\ndaiza=C:\\" + Cp932("ソフト\\表示") +
           ".bmp\r\n",
       "\r\n", "[" + Cp932("ゾーン") + "]\r\n" + Cp932("表") + "=" + Cp932("能") + "\r\n",
       IniEncoding::Cp932},
      {"EUC-JP", "; \xC6\xFC\xCB\xDC\xB8\xEC\n", "\n", "[t]\nx=\xC6\xFC\n", IniEncoding::Cp932},
      {"Latin-1 comment", "; caf\xE9\n", "\n", "[t]\n; na\xEFve\n", IniEncoding::Cp932},
      {"lone invalid byte in an unknown key", "", "\n", "[t]\nunknown=\x80\n", IniEncoding::Cp932},
      {"every kind of invalid UTF-8",
       "\x80\n\xE3\x81\n\xC0\xAF\n\xE0\x80\xAF\n\xED\xA0\x80\n\xF4\x90\x80\x80\n\xFE\xFF\n", "\n",
       "[t]\n\xF8\x88\x80\x80\x80\n\xE3", IniEncoding::Cp932},
      {"NUL bytes", nuls, "\n", "[t]\n" + nuls, IniEncoding::Utf8},
      {"two byte-order marks", "\xEF\xBB\xBF\xEF\xBB\xBF; two\n", "\n", "[t]\n", IniEncoding::Utf8},
      {"two byte-order marks on the header", "\xEF\xBB\xBF\xEF\xBB\xBF", "\n", "[t]\n",
       IniEncoding::Utf8},
      {"CR, LF and CRLF mixed", "; first\r\n; cr\r; lf\n\n\r\r\n", "\r", "[t]\r\nx=1\ny=2\rz",
       IniEncoding::Utf8},
      {"mixed, no final line end", "; lf\n", "\r\n", "[t]\nz=\xE6\x97\xA5", IniEncoding::Utf8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const QByteArray before = c.head + "[s]" + c.s_end + "a=1" + c.s_end + c.tail;
    IniFile ini = Load(dir, before);
    EXPECT_EQ(ini.Encoding(), c.encoding);
    EXPECT_EQ(ini.ReadInteger("s", "a", 0), 1);
    const QString value = QString::fromUtf8("表示");
    ini.WriteString("s", "a", value);
    ini.WriteInteger("s", "b", 2);
    ini.WriteString("added", "k", value);
    ini.Commit();

    // The same value has different bytes depending on the encoding the file was found to use.
    const QByteArray stored = c.encoding == IniEncoding::Cp932 ? Cp932("表示") : value.toUtf8();
    // Works out the first line end of the file independently of the class under test. In the mixed
    // case the first line ends in CRLF, so the new b=2 gets CRLF, while the rewritten a line keeps
    // the CR it had.
    const QByteArray first_end = LinesWithEnds(before).front().endsWith("\r\n") ? "\r\n"
                                 : LinesWithEnds(before).front().endsWith('\r') ? "\r"
                                                                                : "\n";
    // The added section must start on a line of its own, so an open last line is closed with the
    // first line end before the header follows.
    QByteArray tail = c.tail;
    if (!tail.endsWith('\n') && !tail.endsWith('\r')) tail += first_end;
    const QByteArray expected = c.head + "[s]" + c.s_end + "a=" + stored + c.s_end + "b=2" +
                                first_end + tail + "[added]" + first_end + "k=" + stored +
                                first_end;
    EXPECT_EQ(dir.Read(kName), expected);
    const IniFile again(dir.File(kName));
    EXPECT_EQ(again.ReadString("s", "a", ""), value);
    EXPECT_EQ(again.ReadString("added", "k", ""), value);
  }
}

// Uses input that nobody would write by hand, up to 16 MB in one line, and demands that it
// survives a save unchanged. The seeds are fixed, so the same bytes are tested on every run.
TEST(IniFileBytesTest, BadInputIsReadWithoutHarmAndWrittenBackWhole) {
  struct Case {
    const char* name;
    QByteArray text;
    // Left empty for pure random bytes, which have no section s to read from.
    std::optional<std::int32_t> keep;  // [s] keep= as read, when the file has it
  };
  const Case cases[] = {
      {"valid UTF-8 mixed with invalid bytes",
       "[s]\n; \xE8\xA8\xAD\xE5\xAE\x9A\xFF\xE8\xA8\n\xE5\xA4\xAA\x80=\xE9\x83\x8E\nkeep=4\n", 4},
      {"random bytes", RandomBytes(1 << 20, 12, true), std::nullopt},
      {"random bytes, then a section", RandomBytes(1 << 16, 13, true) + "\n[s]\nkeep=5\n", 5},
      {"a 16 MB line of random bytes",
       "[s]\nbig=" + RandomBytes(16 << 20, 14, false) + "\nkeep=6\n", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    IniFile ini = Load(dir, c.text);
    if (c.keep) {
      EXPECT_EQ(ini.ReadInteger("s", "keep", 0), *c.keep);
      // Only the 16 MB case has this key. The others return the empty default, which passes as
      // well.
      EXPECT_LE(ini.ReadString("s", "big", "").size(), 2047);
    }
    EXPECT_EQ(ini.ReadInteger("written", "k", -1), -1);
    ini.WriteInteger("written", "k", 1);
    ini.Commit();
    const QByteArray after = dir.Read(kName);
    // Every line of the file comes back as it was, in its place, and only
    // the new section follows.
    const QList<QByteArray> lines = LinesWithEnds(c.text);
    const QList<QByteArray> lines_after = LinesWithEnds(after);
    // Guards the indexing below, and must be an ASSERT so that the test stops here if lines were
    // lost.
    ASSERT_GE(lines_after.size(), lines.size());
    // Leaves out the last line, which may have gained a line end when the section was added. For
    // that one, only its beginning is compared afterwards.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) ASSERT_EQ(lines_after[i], lines[i]) << i;
    EXPECT_TRUE(lines_after[lines.size() - 1].startsWith(lines.back()));
    EXPECT_TRUE(after.startsWith(c.text));
    EXPECT_TRUE(after.endsWith("[written]\nk=1\n") || after.endsWith("[written]\r\nk=1\r\n") ||
                after.endsWith("[written]\rk=1\r"));
    // The most a save can add here is 18 bytes: 2 to close the last line, 9 for the header, 3 for
    // the key line and a two-byte end after each of them.
    EXPECT_LE(after.size() - c.text.size(), 20);
    EXPECT_EQ(IniFile(dir.File(kName)).ReadInteger("written", "k", 0), 1);
  }
}

// ---------------------------------------------------------------------------
// Temporary files

TEST(IniFileTest, StaleTemporaryFilesAreRemovedAndNothingElse) {
  // A temporary name ends in the id of the process that made it. It is stale if that process has
  // ended, or if the id is our own, since no save of ours is under way during this call. The
  // parent is certainly running, so its file has to stay.
  ScratchDir dir;
  dir.Write(kName, "[s]\na=1\n");
  const QString ended = QString::number(EndedProcessId());
  const QString own = QString::number(::getpid());
  const QString running = QString::number(::getppid());
  const QStringList stale = {kName + ".tmp-" + ended, kName + ".tmp-" + own};
  // Besides the running process, these are near misses: no number, trailing letters, a negative
  // number, one too large for any process id, other suffixes, another file's temporary, and
  // different case.
  const QStringList kept = {kName,
                            kName + ".tmp-" + running,
                            kName + ".tmp-",
                            kName + ".tmp-12ab",
                            kName + ".tmp--5",
                            kName + ".tmp-99999999999999999999",
                            kName + ".backup",
                            kName + ".Ab12Cd",
                            "other.ini.tmp-" + ended,
                            kName.toUpper() + ".TMP-" + ended};  // not a name we make
  // The settings file is in the list of files to keep but already has its content, which the last
  // check compares.
  for (const QString& name : stale + kept) {
    if (name != kName) dir.Write(name, "x");
  }
  IniFile::RemoveStaleTemporaries(dir.File(kName));
  QStringList expected = kept;
  expected.sort();
  EXPECT_EQ(QDir(dir.Dir()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
  EXPECT_EQ(dir.Read(kName), "[s]\na=1\n");
}

// Lets a child save without pause, kills it at a random moment and looks at what is on disk.
// SIGKILL cannot be caught, so the child has no chance to tidy up, much as when a program is ended
// by force.
TEST(IniFileTest, AWriterKilledAtAnyMomentLeavesAWholeFileAndNoDebrisAfterTheNextStart) {
  ScratchDir dir;
  const QString path = dir.File(kName);
  const QByteArray pad(2 << 20, 'p');  // a large file makes every moment of a save likely
  // The number fixes every byte of the file, so reading n back is enough to rebuild the whole
  // content and compare it.
  auto content = [&](int n) { return "[s]\nn=" + QByteArray::number(n) + "\npad=" + pad + "\n"; };
  dir.Write(kName, content(0));
  std::mt19937 gen(7);
  int debris_before_start = 0;
  for (int round = 0; round < 30; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Never leaves this loop by itself, so the child does not run on into the checks below,
      // which belong to the parent.
      for (int n = 1;; ++n) {
        IniFile ini(path);
        ini.WriteInteger("s", "n", n);
        ini.Commit();
      }
    }
    ::usleep(std::uniform_int_distribution<int>(0, 30000)(gen));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);

    // Never half a file: one whole save or another.
    const QByteArray bytes = dir.Read(kName);
    const IniFile ini(path);
    const int n = ini.ReadInteger("s", "n", -1);
    ASSERT_GE(n, 0);
    // A file cut short or mixed from two saves would differ from the content rebuilt for its own
    // number. Any n is fine, 0 included, since the child may be killed before its first save.
    ASSERT_EQ(bytes, content(n)) << "round " << round;

    const QStringList names = QDir(dir.Dir()).entryList(QDir::Files | QDir::Hidden);
    // Only counted for the printout; whether a kill leaves a temporary file is a matter of timing
    // and of the file system, so it is not a failure.
    if (names.size() > 1) ++debris_before_start;
    // Runs only after the child has been waited for, so its process id no longer exists and its
    // file counts as stale.
    IniFile::RemoveStaleTemporaries(path);
    ASSERT_EQ(QDir(dir.Dir()).entryList(QDir::Files | QDir::Hidden), QStringList{kName})
        << "round " << round;
  }
  std::printf("kills that left a temporary file until the next start: %d of 30\n",
              debris_before_start);
}

// A rename onto the link's own path would replace the link by a plain file. The save must follow
// it and replace the file it points to, and the temporary must not stay behind in that other
// folder either.
TEST(IniFileTest, ASymbolicLinkToTheFileStaysALink) {
  ScratchDir dir;
  QDir().mkpath(dir.File("real"));
  dir.Write("real/" + kName, "; mine\n[s]\na=1\n");
  ASSERT_TRUE(QFile::link(dir.File("real/") + kName, dir.File(kName)));
  IniFile ini(dir.File(kName));
  ini.WriteInteger("s", "a", 2);
  ini.Commit();
  EXPECT_TRUE(QFileInfo(dir.File(kName)).isSymLink());
  EXPECT_EQ(dir.Read("real/" + kName), "; mine\n[s]\na=2\n");
  EXPECT_EQ(QDir(dir.File("real")).entryList(QDir::Files | QDir::Hidden), QStringList{kName});
}

TEST(IniFileTest, AReplacedFileKeepsItsPermissions) {
  ScratchDir dir;
  dir.Write(kName, "[s]\na=1\n");
  // Owner may read and write, group may only read. This is unlikely to be what a new file gets by
  // default, so a mode that was not copied would show.
  const QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
  QFile::setPermissions(dir.File(kName), mode);
  IniFile ini(dir.File(kName));
  ini.WriteInteger("s", "a", 2);
  ini.Commit();
  // Qt also reports the rights of the current user in separate flags. They follow from the others
  // and were not part of what was set, so they are masked out.
  EXPECT_EQ(QFile::permissions(dir.File(kName)) & ~(QFile::ReadUser | QFile::WriteUser), mode);
}

// ---------------------------------------------------------------------------
// What stands at the path, and who owns it

constexpr uid_t kNobody = 65534;
// Used together with kNobody, both as the owner of files and as the identity a child takes on.
constexpr gid_t kNogroup = 65534;

// Runs body in a child process and gives its exit status (128 + the signal
// when one ended it), or -1 when it had not ended within ms (it is killed).
int InChild(const std::function<int()>& body, int ms = 20000) {
  // Pending output is written before the fork, since the child would otherwise inherit a copy of
  // it in its own buffers and could print it a second time.
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = ::fork();
  // Ends with _exit, so the child skips the exit handlers and static destructors it inherited from
  // the test program. Only the number gets back to the parent, so a body has to report through its
  // return value and not through test macros.
  if (pid == 0) ::_exit(body());
  const QDeadlineTimer deadline(ms);
  int status = 0;
  // Asks without waiting and pauses 5 ms between the calls, because a plain wait would hang
  // together with the child. After the kill, the second wait collects the child so that it does
  // not stay as a zombie.
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (deadline.hasExpired()) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      return -1;
    }
    ::usleep(5000);
  }
  // The two ranges keep an ordinary failure apart from a crash: a child that returns 3 gives 3,
  // and one ended by signal 9 gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// With the System filter Qt also lists FIFOs, devices and links that point to nothing, which it
// leaves out by default.
QStringList Entries(const QString& dir) {
  return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                             QDir::Name);
}

// A FIFO, a device or a folder as the settings file: the read neither waits
// nor reads without end, the settings read as none, the save is refused
// with the error that names the file, and the thing stays as it was.
TEST(IniFileTest, WhatIsNoRegularFileIsNeitherWaitedForNorReplaced) {
  struct Case {
    const char* name;
    // Creates the object at the given path and returns false if the system does not allow it.
    std::function<bool(const QByteArray&)> make;
    mode_t type;
  };
  std::vector<Case> cases = {
      {"a FIFO nobody writes into", [](const QByteArray& p) { return ::mkfifo(p, 0600) == 0; },
       S_IFIFO},
      {"a folder", [](const QByteArray& p) { return ::mkdir(p, 0700) == 0; }, S_IFDIR},
  };
  // A device that never ends: one of our own where the system lets us make
  // it, else a link to the system's (which an ordinary user cannot replace).
  if (::geteuid() == 0)
    cases.push_back(
        {"a device",
         [](const QByteArray& p) { return ::mknod(p, S_IFCHR | 0600, makedev(1, 5)) == 0; },
         S_IFCHR});
  else
    cases.push_back({"a link to a device",
                     [](const QByteArray& p) { return ::symlink("/dev/zero", p) == 0; }, S_IFCHR});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const QByteArray path = QFile::encodeName(dir.File(kName));
    // Some systems do not permit such an object even for root, so the case is left out with a note
    // instead of failing the test.
    if (!c.make(path)) {
      std::printf("%s: cannot be made here (%s); left out\n", c.name, std::strerror(errno));
      continue;
    }
    // Opening a FIFO can block until somebody writes to it, and a device may deliver data without
    // end. In a child either one costs at most the time limit and shows as -1, instead of stopping
    // the whole test run.
    const int status = InChild([&] {
      IniFile ini(dir.File(kName));
      // The default of 7 shows that nothing was read as a value.
      if (ini.ValueExists("s", "a") || ini.ReadInteger("s", "a", 7) != 7) return 3;
      return CommitRefusal(ini);
    });
    EXPECT_EQ(status, 0) << "-1: the read waited; 1: the save was not refused; 3: values read";
    struct stat st {};
    // stat follows links, so the link to a device is judged by the device it leads to.
    ASSERT_EQ(::stat(path.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & S_IFMT, c.type);
    EXPECT_EQ(Entries(dir.Dir()), QStringList{kName});
  }
}

// A link whose file is not there yet (a settings file kept elsewhere, on a
// new machine): the settings read as none and the first save makes the file
// where the link points; the link stays.
TEST(IniFileTest, ALinkToNothingGetsItsFileMadeByTheFirstSave) {
  struct Case {
    const char* name;
    bool relative;
  };
  // A relative target counts from the folder that holds the link, not from the working directory.
  // A writer that opened the target text as it stands would pass the absolute case and fail the
  // relative one.
  for (const Case c : {Case{"an absolute link", false}, Case{"a relative link", true}}) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    QDir().mkpath(dir.File("real"));
    const QString target = c.relative ? "real/" + kName : dir.File("real/" + kName);
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(),
                        QFile::encodeName(dir.File(kName)).constData()),
              0);
    IniFile ini(dir.File(kName));
    EXPECT_FALSE(ini.ValueExists("s", "a"));
    ini.WriteInteger("s", "a", 1);
    ini.Commit();
    EXPECT_TRUE(QFileInfo(dir.File(kName)).isSymLink());
    EXPECT_EQ(dir.Read("real/" + kName), "[s]\na=1\n");
    // The folder of the target holds only the new file, so no temporary was left where the save
    // really took place.
    EXPECT_EQ(Entries(dir.File("real")), QStringList{kName});
    EXPECT_EQ(IniFile(dir.File(kName)).ReadInteger("s", "a", 0), 1);
  }
}

// Leaves root for the user nobody in a child process, as a later start by
// that user is.
bool BecomeNobody() {
  // The order matters: groups and group id must go first, because after the user id has changed
  // the process no longer has the right to change them. Setting the real, effective and saved ids
  // together leaves no way back to root, so this belongs only in a child.
  return ::setgroups(0, nullptr) == 0 && ::setresgid(kNogroup, kNogroup, kNogroup) == 0 &&
         ::setresuid(kNobody, kNobody, kNobody) == 0;
}

// A save by root of a user's file (one run with sudo) leaves the file the
// user's, with its mode, so that the user's own saves go on working.
TEST(IniFileTest, ASaveByRootKeepsTheOwnerSoTheUsersSavesGoOn) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  ScratchDir dir;
  const QByteArray folder = QFile::encodeName(dir.Dir());
  const QByteArray path = QFile::encodeName(dir.File(kName));
  dir.Write(kName, "[s]\na=1\n");
  // The folder changes hands as well, since the later save by the user has to create and rename
  // files in it.
  ASSERT_EQ(::chown(folder.constData(), kNobody, kNogroup), 0);
  ASSERT_EQ(::chown(path.constData(), kNobody, kNogroup), 0);
  ASSERT_EQ(::chmod(path.constData(), 0640), 0);

  IniFile ini(dir.File(kName));
  ini.WriteInteger("s", "a", 2);
  ini.Commit();
  struct stat st {};
  ASSERT_EQ(::stat(path.constData(), &st), 0);
  // A replacement file made by root would belong to root by default, so these checks show that
  // owner, group and mode were carried over.
  EXPECT_EQ(st.st_uid, kNobody);
  EXPECT_EQ(st.st_gid, kNogroup);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(dir.Read(kName), "[s]\na=2\n");

  const int status = InChild([&] {
    if (!BecomeNobody()) return 4;
    IniFile mine(dir.File(kName));
    // Reads the 2 that root saved and writes 3, so the check at the end covers both reading and
    // saving as that user.
    mine.WriteInteger("s", "a", mine.ReadInteger("s", "a", 0) + 1);
    try {
      mine.Commit();
    } catch (const IniWriteError&) {
      return 1;
    }
    return 0;
  });
  EXPECT_EQ(status, 0) << "1: the user's own save was refused; 4: nobody could not be taken";
  EXPECT_EQ(dir.Read(kName), "[s]\na=3\n");
  EXPECT_EQ(Entries(dir.Dir()), QStringList{kName});
}

// Where the system refuses to give the new file the old one's owner (root
// without the right to change owners, as in some containers and on network
// file systems that map root to nobody): the old file stays as it was and
// the error says why.
TEST(IniFileTest, ASaveThatCannotKeepTheOwnerSaysSoAndKeepsTheFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  ScratchDir dir;
  const QByteArray path = QFile::encodeName(dir.File(kName));
  const QByteArray old = "; theirs\n[s]\na=1\n";
  dir.Write(kName, old);
  ASSERT_EQ(::chown(path.constData(), kNobody, kNogroup), 0);
  // Open to everybody, so the permissions give no reason for a refusal; what is left is the owner.
  ASSERT_EQ(::chmod(path.constData(), 0666), 0);
  const int status = InChild([&] {
    // Root, but without CAP_CHOWN.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    // Version 3 of the interface splits the capabilities over two structures, so both are needed
    // even though only the first one is changed.
    __user_cap_data_struct caps[2]{};
    if (::syscall(SYS_capget, &header, caps) != 0) return 4;
    // Removed from the permitted set as well as the effective one, since a capability that is
    // still permitted could be switched on again.
    caps[0].effective &= ~(1u << CAP_CHOWN);
    caps[0].permitted &= ~(1u << CAP_CHOWN);
    if (::syscall(SYS_capset, &header, caps) != 0) return 4;
    IniFile ini(dir.File(kName));
    // Root may still write in the folder, so the save fails only when the owner has to be set. The
    // reason is passed in so that a refusal with some other explanation gives 2 and not 0.
    return CommitRefusal(ini, "ファイルの所有者を変えずに保存できません");
  });
  EXPECT_EQ(status, 0) << "1: saved anyway; 2: another error; 4: the right could not be dropped";
  struct stat st {};
  ASSERT_EQ(::stat(path.constData(), &st), 0);
  EXPECT_EQ(st.st_uid, kNobody);
  EXPECT_EQ(dir.Read(kName), old);
  EXPECT_EQ(Entries(dir.Dir()), QStringList{kName});
}

// ---------------------------------------------------------------------------
// File systems without unnamed files

// The saves and their refusals run again in a new process of this
// executable in which every open of an unnamed file fails as on NFS, so
// that the writer takes its named temporary file throughout.
TEST(IniFileTest, WithoutUnnamedFilesTheNamedTemporaryDoesTheSameWork) {
  // The variable is set only for the second run, so this branch keeps that run from starting yet
  // another one. It also proves that the refusal is really in force; otherwise the other tests
  // would pass there without using the named temporary.
  if (qEnvironmentVariableIsSet("TICKWELL_TEST_NO_UNNAMED_FILES")) {
    // The run below: unnamed files are refused here.
    ScratchDir dir;
    errno = 0;
    const int fd = ::open(QFile::encodeName(dir.Dir()).constData(), O_TMPFILE | O_WRONLY, 0600);
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(errno, EOPNOTSUPP);
    return;
  }
  // This test lists itself first, so that the check above is part of the second run. The names
  // must match the tests exactly, and a test that is renamed has to be changed here too.
  const QStringList tests = {
      "IniFileTest.WithoutUnnamedFilesTheNamedTemporaryDoesTheSameWork",
      "IniFileTest.CommitCreatesAMissingFileAndLeavesNothingBesideIt",
      "IniFileTest.CommitThrowsWhenThePathIsADirectory",
      "IniFileTest.CommitThrowsWhenTheFolderIsMissing",
      "IniFileTest.CommitThrowsWhenTheDiskIsFullAndKeepsTheOldFile",
      "IniFileTest.AWriterKilledAtAnyMomentLeavesAWholeFileAndNoDebrisAfterTheNextStart",
      "IniFileTest.ASymbolicLinkToTheFileStaysALink",
      "IniFileTest.AReplacedFileKeepsItsPermissions",
      "IniFileTest.ALinkToNothingGetsItsFileMadeByTheFirstSave",
      "IniFileTest.ASaveByRootKeepsTheOwnerSoTheUsersSavesGoOn",
      "IniFileTest.ASaveThatCannotKeepTheOwnerSaysSoAndKeepsTheFile",
  };
  QProcess run;
  QProcessEnvironment env = EnvironmentPreloading(TICKWELL_NO_UNNAMED_FILES);
  env.insert("TICKWELL_TEST_NO_UNNAMED_FILES", "1");
  run.setProcessEnvironment(env);
  // Joins errors and normal output into one text, which is both searched for results and shown if
  // something failed.
  run.setProcessChannelMode(QProcess::MergedChannels);
  // Starts the same executable again, limited to the listed tests; the filter takes them separated
  // by colons.
  run.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + tests.join(':')});
  ASSERT_TRUE(run.waitForFinished(300000)) << "the run without unnamed files did not end";
  const QString output = QString::fromUtf8(run.readAll());
  EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
  // 77: every test passed or skipped (those that need root, run by another
  // user); which is which is read below.
  EXPECT_TRUE(run.exitCode() == 0 || run.exitCode() == 77) << output.toStdString();
  // The exit code alone would not notice a name that matches no test, because such a test is
  // simply not run. Each name must therefore appear in a result line. The " (" after it, where the
  // time follows, keeps one name from matching a longer one that starts the same way.
  for (const QString& test : tests) {
    const bool passed = output.contains("[       OK ] " + test + " (");
    const bool skipped = output.contains("[  SKIPPED ] " + test + " (");
    EXPECT_TRUE(passed || skipped) << test.toStdString() << " did not pass:\n"
                                   << output.toStdString();
  }
}

}  // namespace
