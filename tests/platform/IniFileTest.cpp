#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <limits>

#include "TestSupport.h"
#include "platform/IniFile.h"

namespace {

const QString kName = QStringLiteral("test.ini");

IniFile Load(const ScratchDir& dir, const QByteArray& bytes) {
  dir.Write(kName, bytes);
  return IniFile(dir.File(kName));
}

// Whether this process may still create files in a directory whose write
// permission is off (the superuser may).
bool PermissionsBind(const QString& dir) {
  QFile probe(dir + QStringLiteral("probe"));
  const bool written = probe.open(QIODevice::WriteOnly);
  if (written) probe.remove();
  return !written;
}

struct IntegerCase {
  const char* text;
  std::optional<std::int32_t> value;
};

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
  EXPECT_EQ(ini.ReadString("pos", "left", "def"), "");
  EXPECT_EQ(ini.ReadInteger("pos", "left", 360), 360);
  // Comments are never keys.
  EXPECT_FALSE(ini.ValueExists("pos", "size"));
  EXPECT_FALSE(ini.ValueExists("pos", "onfront"));
  EXPECT_FALSE(ini.ValueExists("pos", ";size"));
  EXPECT_EQ(ini.ReadString("quotes", "dq", ""), "  spaced  ");
  EXPECT_EQ(ini.ReadString("quotes", "sq", ""), "single");
  EXPECT_EQ(ini.ReadString("quotes", "mixed", ""), "\"a'");
  EXPECT_EQ(ini.ReadString("quotes", "lone", ""), "\"");
  EXPECT_EQ(ini.ReadString("quotes", "inner", ""), "a\"b\"c");
  EXPECT_EQ(ini.ReadString("quotes", "eq", ""), "a=b");
  // The first of duplicate sections and keys wins; the second section is not consulted.
  EXPECT_EQ(ini.ReadString("dup", "a", ""), "first");
  EXPECT_EQ(ini.ReadString("dup", "only_in_second", "def"), "def");
  // A key before the first header belongs to no section.
  EXPECT_EQ(ini.ReadInteger("pos", "top", 0), 12);
  EXPECT_FALSE(ini.ValueExists("", "top"));
  // Missing sections and keys give the default.
  EXPECT_EQ(ini.ReadString("nowhere", "hh", "def"), "def");
  EXPECT_EQ(ini.ReadInteger("color", "mm", -7), -7);
}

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
      {"mixed, first wins", "[s]\r\na=1\nb=2\r", "[s]\r\na=1\r\nb=2\r\nc=3\r\n"},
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

TEST(IniFileTest, SkipsAndKeepsAByteOrderMark) {
  ScratchDir dir;
  IniFile ini = Load(dir, "\xEF\xBB\xBF[s]\na=1\n");
  EXPECT_EQ(ini.ReadInteger("s", "a", 0), 1);
  ini.WriteInteger("s", "a", 2);
  ini.Commit();
  EXPECT_EQ(dir.Read(kName), QByteArray("\xEF\xBB\xBF[s]\na=2\n"));
}

TEST(IniFileTest, CutsLongValuesTo2047BytesOnACharacterBoundary) {
  struct Case {
    const char* name;
    QString value;
    QString expected;
  };
  const QString a = QString::fromUtf8("\xE3\x81\x82");          // 3 bytes
  const QString e = QString::fromUtf8("\xC3\xA9");              // 2 bytes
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
    EXPECT_LE(read.toUtf8().size(), 2047);
    EXPECT_EQ(read, c.expected);
  }
}

TEST(IniFileTest, WritesInPlaceAndAppendsWhereTheyBelong) {
  struct Case {
    const char* name;
    QByteArray before;
    const char* section;
    const char* key;
    const char* value;
    QString after;
  };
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
  const IniFile ini(dir.File(kName));
  for (int i = 0; i < static_cast<int>(std::size(values)); ++i) {
    SCOPED_TRACE(values[i].toStdString());
    EXPECT_EQ(ini.ReadString("s", QStringLiteral("v%1").arg(i), "def"), values[i]);
  }
}

TEST(IniFileTest, LineBreaksInAValueCannotSplitTheFile) {
  ScratchDir dir;
  IniFile ini(dir.File(kName));
  ini.WriteString("s", "v", "a\n[evil]\r\nb=1");
  ini.WriteString("s", "w", "2");
  EXPECT_EQ(ini.Text(), "[s]\nv=a [evil]  b=1\nw=2\n");
}

TEST(IniFileTest, WritesIntegersAndBooleansInTheirStoredForms) {
  ScratchDir dir;
  IniFile ini(dir.File(kName));
  ini.WriteInteger("s", "neg", -30);
  ini.WriteInteger("s", "min", std::numeric_limits<std::int32_t>::min());
  ini.WriteBool("s", "t", true);
  ini.WriteBool("s", "f", false);
  EXPECT_EQ(ini.Text(), "[s]\nneg=-30\nmin=-2147483648\nt=1\nf=0\n");
}

TEST(IniFileTest, SurvivesJunkAndKeepsItsLines) {
  static const char kNuls[] = "[s]\0\nx=\0\0\n\0junk\0\nkeep=1\n";
  QByteArray binary;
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
    EXPECT_EQ(again.Text().count(u'\n'), lines_before + 1);
  }
}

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
  EXPECT_EQ(again.Text().count(u'\n'), 100000 + 50);
}

TEST(IniFileTest, CommitCreatesAMissingFileAndLeavesNothingBesideIt) {
  ScratchDir dir;
  IniFile ini(dir.File(kName));
  EXPECT_FALSE(ini.ValueExists("s", "a"));
  EXPECT_EQ(ini.ReadInteger("s", "a", 4), 4);
  ini.WriteInteger("s", "a", 1);
  EXPECT_FALSE(QFile::exists(dir.File(kName)));
  ini.Commit();
  EXPECT_EQ(dir.Read(kName), "[s]\na=1\n");
  EXPECT_EQ(QDir(dir.Dir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{kName});
}

// The error names the file, and whatever stood at the path is left as it was.
void ExpectCommitRefused(IniFile& ini) {
  ini.WriteInteger("s", "a", 99);
  try {
    ini.Commit();
    ADD_FAILURE() << "Commit did not throw";
  } catch (const IniWriteError& e) {
    EXPECT_EQ(e.path(), ini.Path());
    EXPECT_EQ(QString::fromUtf8(e.what()), ini.Path() + QString::fromUtf8(" に書き込めません"));
  }
}

TEST(IniFileTest, CommitThrowsWhenThePathIsADirectory) {
  ScratchDir dir;
  QDir().mkpath(dir.File(kName));
  dir.Write(kName + "/inside", "kept");
  IniFile ini(dir.File(kName));
  ExpectCommitRefused(ini);
  EXPECT_TRUE(QFileInfo(dir.File(kName)).isDir());
  EXPECT_EQ(dir.Read(kName + "/inside"), "kept");
}

TEST(IniFileTest, CommitThrowsWhenTheFolderIsMissing) {
  ScratchDir dir;
  IniFile ini(dir.File("missing/") + kName);
  ExpectCommitRefused(ini);
  EXPECT_FALSE(QFile::exists(dir.File("missing")));
}

TEST(IniFileTest, CommitThrowsInAReadOnlyFolderAndKeepsTheOldFile) {
  ScratchDir dir;
  const QByteArray old = "; mine\n[s]\na=1\n";
  dir.Write(kName, old);
  IniFile ini(dir.File(kName));
  QFile::setPermissions(dir.Dir(), QFile::ReadOwner | QFile::ExeOwner);
  const bool binds = PermissionsBind(dir.Dir());
  if (binds) ExpectCommitRefused(ini);
  QFile::setPermissions(dir.Dir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  if (!binds) GTEST_SKIP() << "this user may write into read-only folders";
  EXPECT_EQ(dir.Read(kName), old);
  EXPECT_EQ(QDir(dir.Dir()).entryList(QDir::Files | QDir::Hidden), QStringList{kName});
}

TEST(IniFileTest, CommitThrowsForAReadOnlyOrUnreadableFileAndKeepsIt) {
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
    QFile::setPermissions(dir.File(kName), c.permissions);
    QFile probe(dir.File(kName));
    if (probe.open(QIODevice::ReadWrite)) {
      probe.close();
      GTEST_SKIP() << "this user may read and write any file";
    }
    IniFile ini(dir.File(kName));
    ExpectCommitRefused(ini);
    QFile::setPermissions(dir.File(kName), QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(dir.Read(kName), old);
  }
}

}  // namespace
