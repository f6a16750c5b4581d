// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>

#include "TestSupport.h"
#include "core/Locations.h"
#include "core/Settings.h"
#include "core/SharedState.h"
#include "platform/IniFile.h"

namespace {

QProcessEnvironment Env(std::initializer_list<std::pair<const char*, const char*>> vars) {
  QProcessEnvironment env;
  for (const auto& [name, value] : vars) env.insert(name, U(value));
  return env;
}

// An installed layout: bin/ for the executable, share/tickwell/ for the data.
struct Installed {
  ScratchDir root;
  QString bin = root.File("usr/bin/");
  QString share = root.File("usr/share/tickwell/");
  Installed() {
    QDir().mkpath(bin);
    QDir().mkpath(share);
  }
};

TEST(LocationsTest, DataFilesAreFoundBesideTheExecutableElseInShare) {
  Installed i;
  const QString dial = U(datafile::kDial);
  const QString help = U(datafile::kHelp);
  const QString sound = U(datafile::kSound);
  QFile(i.share + dial).open(QIODevice::WriteOnly);
  QFile(i.share + help).open(QIODevice::WriteOnly);
  QFile(i.bin + help).open(QIODevice::WriteOnly);
  EXPECT_EQ(DataFilePath(i.bin, dial), i.share + dial) << "only in share";
  EXPECT_EQ(DataFilePath(i.bin, help), i.bin + help) << "in both: beside wins";
  EXPECT_EQ(DataFilePath(i.bin, sound), i.bin + sound) << "in neither: where the build puts it";
  EXPECT_EQ(DataDir(i.bin), i.bin) << "a data file beside the executable";
  QFile::remove(i.bin + help);
  EXPECT_EQ(DataDir(i.bin), i.share);
  QDir(i.share).removeRecursively();
  EXPECT_EQ(DataDir(i.bin), i.bin);
}

TEST(LocationsTest, TheDefaultPathsReadAreTheDataFilesFound) {
  Installed i;
  for (const char* name : datafile::kAll) QFile(i.share + U(name)).open(QIODevice::WriteOnly);
  QFile(i.bin + U(datafile::kCentre)).open(QIODevice::WriteOnly);
  SharedState s;
  ButtonPlacement p;
  LoadSettings(i.root.File("none.ini"), i.bin, s, p);
  EXPECT_EQ(s.daiza_path, i.share + U(datafile::kPedestal));
  EXPECT_EQ(s.button_path, i.bin + U(datafile::kCentre));
  EXPECT_EQ(s.alarm_path, i.share + U(datafile::kAlarm));
  EXPECT_EQ(s.facepath, i.share + U(datafile::kDial));
  for (const Talarm& a : s.alarms) EXPECT_EQ(a.wavepath, i.share + U(datafile::kSound));
}

TEST(LocationsTest, TheSettingsFileIsBesideAWritableExecutableElseUnderTheUsersConfiguration) {
  ScratchDir dir;
  const auto beside = ChooseSettingsFile(dir.Dir(), Env({{"XDG_CONFIG_HOME", "/cfg"}}));
  EXPECT_EQ(beside.path, dir.File("tickwell.ini"));
  EXPECT_TRUE(beside.warning.isEmpty());

  struct Case {
    const char* name;
    QProcessEnvironment env;
    const char* path;
    bool warned;
  };
  const Case cases[] = {
      {"XDG_CONFIG_HOME", Env({{"XDG_CONFIG_HOME", "/cfg/"}, {"HOME", "/home/u"}}),
       "/cfg/tickwell/tickwell.ini", false},
      {"no XDG_CONFIG_HOME", Env({{"HOME", "/home/u"}}), "/home/u/.config/tickwell/tickwell.ini",
       false},
      {"an empty XDG_CONFIG_HOME", Env({{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/u"}}),
       "/home/u/.config/tickwell/tickwell.ini", false},
      {"a relative XDG_CONFIG_HOME is ignored",
       Env({{"XDG_CONFIG_HOME", "my/cfg"}, {"HOME", "/home/u"}}),
       "/home/u/.config/tickwell/tickwell.ini", true},
  };
  // A folder nobody can write into: one that does not exist.
  const QString locked = dir.File("no-such-folder/");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto choice = ChooseSettingsFile(locked, c.env);
    EXPECT_EQ(choice.path, U(c.path));
    EXPECT_EQ(!choice.warning.isEmpty(), c.warned);
    if (c.warned) {
      EXPECT_TRUE(choice.warning.contains("my/cfg")) << choice.warning.toStdString();
    }
  }
}

// The same with a folder whose write permission is off, as an ordinary user
// meets it (also when the tests run as root).
TEST(LocationsTest, AReadOnlyExecutableFolderSendsTheSettingsToTheConfiguration) {
  if (!OrdinaryUserRunsThis()) return;
  ScratchDir dir;
  QDir().mkpath(dir.File("bin"));
  ASSERT_TRUE(QFile::setPermissions(dir.File("bin"), QFile::ReadOwner | QFile::ExeOwner));
  EXPECT_EQ(ChooseSettingsFile(dir.File("bin/"), Env({{"XDG_CONFIG_HOME", "/cfg"}})).path,
            "/cfg/tickwell/tickwell.ini");
  QFile::setPermissions(dir.File("bin"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Only a folder of the running user's own, and the program's own folder,
// holds the settings: a folder of another user's that this user may write
// into (root may write into any), and the installed layout (the program in
// a shared bin/, its data in ../share/tickwell/, as /usr/bin is for root),
// send them to the configuration.
void ExpectOnlyTheUsersOwnFolderHoldsTheSettings() {
  const auto env = Env({{"XDG_CONFIG_HOME", "/cfg"}});
  const QString config = QStringLiteral("/cfg/tickwell/tickwell.ini");
  ScratchDir dir;
  EXPECT_EQ(ChooseSettingsFile(dir.Dir(), env).path, dir.File("tickwell.ini")) << "the user's own";

  Installed installed;
  for (const char* name : datafile::kAll)
    QFile(installed.share + U(name)).open(QIODevice::WriteOnly);
  EXPECT_EQ(ChooseSettingsFile(installed.bin, env).path, config) << "the installed layout";
  QFile(installed.bin + U(datafile::kDial)).open(QIODevice::WriteOnly);
  EXPECT_EQ(ChooseSettingsFile(installed.bin, env).path, installed.bin + "tickwell.ini")
      << "a copy with its data files beside it";

  // Another user's folder this user may write into: one given away, where
  // root can; else the shared /tmp (root's, writable by all).
  QString theirs = QStringLiteral("/tmp/");
  if (::geteuid() == 0) {
    theirs = dir.File("theirs/");
    QDir().mkpath(theirs);
    ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(theirs).constData(), 0777), 0);
  }
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(theirs).constData(), &st), 0);
  ASSERT_NE(st.st_uid, ::geteuid());
  ASSERT_EQ(::access(QFile::encodeName(theirs).constData(), W_OK), 0);
  EXPECT_EQ(ChooseSettingsFile(theirs, env).path, config) << "another user's folder";
}

TEST(LocationsTest, OnlyAFolderOfTheUsersOwnHoldsTheSettings) {
  ExpectOnlyTheUsersOwnFolderHoldsTheSettings();
}

TEST(LocationsTest, OnlyAFolderOfTheUsersOwnHoldsTheSettingsAlsoForAnOrdinaryUser) {
  if (!OrdinaryUserRunsThis()) return;
  ExpectOnlyTheUsersOwnFolderHoldsTheSettings();
}

// A settings file that is a link to a file not there yet, in a folder not
// there yet: the first save makes both where the link points.
TEST(LocationsTest, TheFirstWriteThroughALinkMakesItsFileWhereItPoints) {
  ScratchDir dir;
  const QString ini = dir.File("tickwell.ini");
  ASSERT_TRUE(QFile::link(dir.File("kept/elsewhere/tickwell.ini"), ini));
  SharedState s;
  s.alarms[2].onset = true;
  s.alarms[2].time = EncodeTime(7, 0, 0);
  WriteAlarmTimes(ini, s);
  EXPECT_TRUE(QFileInfo(ini).isSymLink());
  EXPECT_TRUE(QFileInfo(dir.File("kept/elsewhere/tickwell.ini")).isFile());
  SharedState again;
  ButtonPlacement p;
  LoadSettings(ini, dir.Dir(), again, p);
  EXPECT_TRUE(again.alarms[2].onset);
  EXPECT_EQ(again.alarms[2].time, EncodeTime(7, 0, 0));
}

TEST(LocationsTest, TheFirstWriteMakesAPrivateSettingsFolder) {
  ScratchDir dir;
  const QString ini = dir.File("config/deeper/tickwell/tickwell.ini");
  SharedState s;
  s.alarms[2].onset = true;
  s.alarms[2].time = EncodeTime(6, 15, 0);
  WriteAlarmTimes(ini, s);
  ASSERT_TRUE(QFileInfo(ini).isFile());
  for (const char* folder : {"config", "config/deeper", "config/deeper/tickwell"}) {
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(dir.File(U(folder))).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
  }
  SharedState again;
  ButtonPlacement p;
  LoadSettings(ini, dir.Dir(), again, p);
  EXPECT_TRUE(again.alarms[2].onset);
  EXPECT_EQ(again.alarms[2].time, EncodeTime(6, 15, 0));
}

// A configuration home that is a file, or that cannot be written: the writer
// throws the error that names the file, and what was there stays.
TEST(LocationsTest, ABadConfigurationHomeGivesTheWriteErrorAndKeepsWhatIsThere) {
  if (!OrdinaryUserRunsThis()) return;
  ScratchDir dir;
  dir.Write("cfg-file", "mine");
  const QString under_file = dir.File("cfg-file/tickwell/tickwell.ini");
  try {
    WriteOnFront(under_file, false);
    ADD_FAILURE() << "no error";
  } catch (const IniWriteError& e) {
    EXPECT_EQ(e.path(), under_file);
  }
  EXPECT_EQ(dir.Read("cfg-file"), "mine");

  QDir().mkpath(dir.File("cfg"));
  ASSERT_TRUE(QFile::setPermissions(dir.File("cfg"), QFile::ReadOwner | QFile::ExeOwner));
  EXPECT_THROW(WriteOnFront(dir.File("cfg/tickwell/tickwell.ini"), false), IniWriteError);
  QFile::setPermissions(dir.File("cfg"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  EXPECT_FALSE(QFileInfo::exists(dir.File("cfg/tickwell")));
}

}  // namespace
