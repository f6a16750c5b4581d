#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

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
    for (const char* name : datafile::kAll) {
      const QString n = QString::fromUtf8(name);
      QFile::copy(BuiltExeDir() + n, dir.File("bin/") + n);
    }
  }
  // Starts the button from bin/ as TForm1 does from its executable's folder.
  TForm1& StartInstalled() {
    form1 = std::make_unique<TForm1>(MakeServices(), dir.File("bin/"));
    clock_window = std::make_unique<QWidget>();
    form1->SetClockWindow(clock_window.get());
    form1->Timer1->stop();
    return *form1;
  }
  // Runs the steps as a user the folder's permissions bind; a step that fails
  // says so on the error stream and gives its number.
  void RunAsUser(const std::function<int()>& steps) {
    const auto result = RunUnprivileged({dir.Dir()}, [&] {
      qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.File("config")));
      qputenv("HOME", QFile::encodeName(dir.File("home")));
      if (!QFile::setPermissions(dir.File("bin"), QFile::ReadOwner | QFile::ExeOwner)) return 99;
      return steps();
    });
    QFile::setPermissions(dir.File("bin"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!result) GTEST_SKIP() << "running as root, and no unprivileged user (nobody) can be taken";
    EXPECT_EQ(*result, 0) << "the step that failed";
  }
};

#define STEP(n, condition)                                  \
  do {                                                      \
    if (!(condition)) {                                     \
      std::fprintf(stderr, "step %d: %s\n", n, #condition); \
      return n;                                             \
    }                                                       \
  } while (0)

TEST_F(SettingsLocationTest, SettingsGoToTheConfigurationAndAlarmsArmedInTheDialogSurviveARestart) {
  RunAsUser([this] {
    TForm1& f = StartInstalled();
    const QString ini = dir.File("config/tickwell/tickwell.ini");
    STEP(1, f.IniPath() == ini);
    STEP(2, f.State().facepath == dir.File("bin/") + QString::fromUtf8(datafile::kDial));
    STEP(3, messages.messages.isEmpty());

    QTimer::singleShot(0, [] {
      auto* d = qobject_cast<TForm3*>(QApplication::activeModalWidget());
      if (!d) return;
      d->btn_set[2]->Click();
      d->hspin[2]->SetValue(6);
      d->mspin[2]->SetValue(15);
      d->btnok->click();
    });
    f.mnutimerClick();
    STEP(4, messages.errors.isEmpty());
    STEP(5, f.State().alarms[2].onset);
    STEP(6, QFileInfo(ini).isFile());
    STEP(7, !QFileInfo::exists(dir.File("bin/tickwell.ini")));

    f.on_closed = nullptr;
    f.close();
    form1.reset();
    TForm1& again = StartInstalled();
    STEP(8, again.State().alarms[2].onset);
    STEP(9, again.State().alarms[2].time == EncodeTime(6, 15, 0));
    STEP(10, dir.Read("config/tickwell/tickwell.ini").contains("[timer2]\nonset=1\nhh=6\nmm=15\n"));
    return 0;
  });
}

// Every write that fails reaches the application's error hook with the
// error that names the file: the always-on-top item and the shut-down save,
// before any dialog was ever opened.
TEST_F(SettingsLocationTest, AWriteIntoAConfigurationThatIsAFileReachesTheErrorHook) {
  dir.Write("config", "not a folder");
  RunAsUser([this] {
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
    STEP(1, seen == QStringList{expected});
    f.on_closed = nullptr;
    f.close();
    STEP(2, seen == (QStringList{expected, expected}));
    STEP(3, dir.Read("config") == "not a folder");
    return 0;
  });
}

}  // namespace
