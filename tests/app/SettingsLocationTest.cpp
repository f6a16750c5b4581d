// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>

#include "AppFixture.h"
#include "alarms/TForm3.h"
#include "core/Locations.h"
#include "platform/IniFile.h"
#include "platform/SpeedButton.h"
#include "platform/SpinEdit.h"

namespace {

// The program installed in a folder its user cannot write: bin/ with the data
// files, read-only, and a home with the configuration in the scratch folder.
class SettingsLocationTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    QDir().mkpath(dir.File("bin"));
    CopyBuiltFiles(DataFileNames(), dir.File("bin/"));
  }
  // Starts the button from bin/ as TForm1 does from its executable's folder.
  TForm1& StartInstalled() { return StartIn(dir.File("bin/")); }
  // Makes bin/ read-only and points the configuration into the scratch
  // folder, as for a user of the installed program.
  void Install() {
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.File("config")));
    qputenv("HOME", QFile::encodeName(dir.File("home")));
    ASSERT_TRUE(QFile::setPermissions(dir.File("bin"), QFile::ReadOwner | QFile::ExeOwner));
  }
  void TearDown() override {
    QFile::setPermissions(dir.File("bin"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qunsetenv("XDG_CONFIG_HOME");
    qputenv("HOME", home_);
    AppFixture::TearDown();
  }
  const QByteArray home_ = qgetenv("HOME");
};

// The read-only folder is met as an ordinary user meets it, also when the
// tests run as root.
TEST_F(SettingsLocationTest, SettingsGoToTheConfigurationAndAlarmsArmedInTheDialogSurviveARestart) {
  if (!OrdinaryUserRunsThis()) return;
  Install();
  TForm1& f = StartInstalled();
  const QString ini = dir.File("config/tickwell/tickwell.ini");
  EXPECT_EQ(f.IniPath(), ini);
  EXPECT_EQ(f.State().facepath, dir.File("bin/") + QString::fromUtf8(datafile::kDial));
  EXPECT_TRUE(messages.messages.isEmpty()) << messages.messages.join('\n').toStdString();

  QTimer::singleShot(0, [] {
    auto* d = qobject_cast<TForm3*>(QApplication::activeModalWidget());
    if (!d) {
      ADD_FAILURE() << "no alarm dialog";
      return;
    }
    d->btn_set[2]->Click();
    d->hspin[2]->SetValue(6);
    d->mspin[2]->SetValue(15);
    d->btnok->click();
  });
  f.mnutimerClick();
  EXPECT_TRUE(messages.errors.isEmpty()) << messages.errors.join('\n').toStdString();
  EXPECT_TRUE(f.State().alarms[2].onset);
  EXPECT_TRUE(QFileInfo(ini).isFile());
  EXPECT_FALSE(QFileInfo::exists(dir.File("bin/tickwell.ini")));

  f.on_closed = nullptr;
  f.close();
  form1.reset();
  TForm1& again = StartInstalled();
  EXPECT_TRUE(again.State().alarms[2].onset);
  EXPECT_EQ(again.State().alarms[2].time, EncodeTime(6, 15, 0));
  EXPECT_TRUE(
      dir.Read("config/tickwell/tickwell.ini").contains("[timer2]\nonset=1\nhh=6\nmm=15\n"));
}

// Every write that fails reaches the application's error hook with the
// error that names the file: the always-on-top item and the shut-down save,
// before any dialog was ever opened.
TEST_F(SettingsLocationTest, AWriteIntoAConfigurationThatIsAFileReachesTheErrorHook) {
  if (!OrdinaryUserRunsThis()) return;
  dir.Write("config", "not a folder");
  Install();
  TForm1& f = StartInstalled();
  QStringList seen;
  SetExceptionHook([&seen](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const IniWriteError& w) {
      seen << QString::fromUtf8(w.what());
    } catch (...) {
      seen << "other";
    }
  });
  const QString expected = dir.File("config/tickwell/tickwell.ini") + " に書き込めません";
  f.mnuonfront->trigger();
  EXPECT_EQ(seen, QStringList{expected});
  f.on_closed = nullptr;
  f.close();
  EXPECT_EQ(seen, (QStringList{expected, expected}));
  EXPECT_EQ(dir.Read("config"), "not a folder");
}

}  // namespace
