// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDir>
#include <QFile>
#include <QSystemTrayIcon>

#include "AppFixture.h"
#include "core/Settings.h"
#include "platform/IniFile.h"

namespace {

using StartupTest = AppFixture;

const QString kDialMessage = QStringLiteral("設定した文字盤用画像ファイルが見つかりません");

TEST_F(StartupTest, NoSettingsFileGivesTheDefaultButton) {
  CopyDefaultFiles();
  TForm1& f = Start();
  EXPECT_EQ(f.pos(), QPoint(360, 120));
  EXPECT_EQ(f.size(), QSize(47, 47));
  EXPECT_TRUE(ws::IsTopMost(&f));
  EXPECT_TRUE(f.mnuonfront->isChecked());
  for (const Talarm& a : f.State().alarms) EXPECT_FALSE(a.onset);
  EXPECT_TRUE(messages.messages.isEmpty()) << messages.messages.join('|').toStdString();
  EXPECT_FALSE(D().Ringing());
  EXPECT_FALSE(f.State().showing.alarm_shown);
  EXPECT_EQ(f.windowTitle(), QStringLiteral("ポコリン"));
  EXPECT_TRUE(f.windowFlags().testFlag(Qt::Tool)) << "no taskbar entry";
  ASSERT_NE(f.TrayIcon1, nullptr);
  EXPECT_EQ(f.TrayIcon1->toolTip(), QStringLiteral("ポコリン"));
  EXPECT_FALSE(f.TrayIcon1->icon().isNull());
  EXPECT_EQ(f.TrayIcon1->contextMenu(), f.PopupMenu1);
  // Nothing armed and nothing ringing: the dispatcher does not wake.
  EXPECT_EQ(D().Timer1().Interval(), AlarmDispatcher::kIdleMs);
}

TEST_F(StartupTest, MissingDialPictureIsReportedWhateverTheDialKind) {
  WriteIni("[bitmap]\nfacepic=0\n");
  Start();
  EXPECT_EQ(messages.messages.value(0), kDialMessage);
}

// A program started at login can sit behind a start-up box for hours: the
// dispatcher runs before the first box, and an alarm due while the box is
// open rings under it (it sounds, opens the clock and blinks).
TEST_F(StartupTest, AnAlarmDueUnderAStartUpBoxRingsUnderIt) {
  CopyDefaultFiles();
  QFile::remove(dir.File(QStringLiteral("文字盤Clock#1.bmp")));
  WriteIni("[timer]\nonset=1\nhh=7\nmm=30\n");
  SetTime(7, 29, 55);
  struct Seen {
    int wait = -1;
    bool ringing = false, sound = false, clock = false, blinked = false;
  } seen;
  messages.while_shown = [&](const QString& text) {
    if (text != kDialMessage) return;
    seen.wait = wake->IsActive() ? wake->Interval() : -1;
    clock.AdvanceMs(seen.wait);
    Tick();
    seen.ringing = D().Ringing();
    seen.sound = player->playing;
    seen.clock = clock_window->isVisible();
    clock.AdvanceMs(AlarmDispatcher::kBlinkMs);
    Tick();
    seen.blinked = form1->AlarmPictureShows();
  };
  Start();
  EXPECT_EQ(seen.wait, 5000) << "waiting for the slot when the box opened";
  EXPECT_TRUE(seen.ringing);
  EXPECT_TRUE(seen.sound);
  EXPECT_TRUE(seen.clock);
  EXPECT_TRUE(seen.blinked);
  EXPECT_TRUE(D().Ringing()) << "still ringing after the box";
}

TEST_F(StartupTest, ButtonIsKeptOnTheScreen) {
  struct Case {
    int left, top;
    QPoint expected;
  };
  // The screen is 1920 x 1080; the button 47 x 47. A button that shows no
  // pixel on the screen (its corner just past the edge) comes onto it.
  const Case cases[] = {
      {5000, 120, {1870, 120}},   {-30, 120, {-30, 120}},     {360, 2000, {360, 1030}},
      {1920, 1080, {1870, 1030}}, {1919, 1079, {1919, 1079}}, {-5, -7, {-5, -7}},
      {-47, 120, {0, 120}},       {-46, -46, {-46, -46}},
  };
  for (const Case& c : cases) {
    WriteIni(QStringLiteral("[pos]\nleft=%1\ntop=%2\n").arg(c.left).arg(c.top).toUtf8());
    Start();
    EXPECT_EQ(form1->pos(), c.expected) << c.left << "," << c.top;
  }
}

// Three monitors: the primary one, one to its left (negative places) and a
// smaller one to its right.
const std::vector<QRect> kThreeMonitors = {
    {0, 0, 1920, 1080}, {-1280, 0, 1280, 1024}, {1920, 0, 1024, 768}};

TEST_F(StartupTest, ButtonKeepsItsPlaceOnAnyMonitorAndComesOntoTheNearestFromNone) {
  screens.monitors = kThreeMonitors;
  struct Case {
    int left, top;
    QPoint expected;
  };
  const Case cases[] = {
      {2500, 60, {2500, 60}},         // on the right monitor
      {-1000, 100, {-1000, 100}},     // on the left one, left of the primary
      {-1300, 1000, {-1300, 1000}},   // overhanging the left one's corner
      {5000, 120, {2894, 120}},       // beyond the right one
      {2500, 900, {2500, 718}},       // below the right one, beside the primary
      {-3000, 100, {-1280, 100}},     // beyond the left one
      {50000, -40000, {2894, 0}},     // far off every monitor
      {-50000, 50000, {-1280, 974}},  // far off, down on the left
  };
  for (const Case& c : cases) {
    WriteIni(QStringLiteral("[pos]\nleft=%1\ntop=%2\n").arg(c.left).arg(c.top).toUtf8());
    Start();
    EXPECT_EQ(form1->pos(), c.expected) << c.left << "," << c.top;
  }
}

TEST_F(StartupTest, MonitorUnpluggedWhileRunningBringsTheButtonOntoARemainingOne) {
  screens.monitors = kThreeMonitors;
  WriteIni("[pos]\nleft=2500\ntop=60\n");
  TForm1& f = Start();
  // The right monitor's dialogs and clock are centred on it.
  EXPECT_EQ(screens.ScreenRect(), QRect(1920, 0, 1024, 768));
  EXPECT_EQ(screens.CentredOnScreen(QSize(400, 400)), QPoint(2232, 184));
  // Rearranged without a change for the button: it stays.
  screens.monitors = {kThreeMonitors[0], kThreeMonitors[2]};
  f.MonitorsChanged();
  EXPECT_EQ(f.pos(), QPoint(2500, 60));
  // The right monitor goes: the button comes onto the primary, 50 pixels in
  // from the edge it now lies beyond, and the screen is the primary's.
  screens.monitors = {kThreeMonitors[0], kThreeMonitors[1]};
  f.MonitorsChanged();
  EXPECT_EQ(f.pos(), QPoint(1870, 60));
  EXPECT_EQ(screens.ScreenRect(), QRect(0, 0, 1920, 1080));
  f.close();
  const IniFile ini(dir.File(QStringLiteral("tickwell.ini")));
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("pos"), QStringLiteral("left"), 0), 1870);
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("pos"), QStringLiteral("top"), 0), 60);
}

TEST_F(StartupTest, AlwaysTopMostAfterStartWhateverOnfrontSays) {
  WriteIni("[pos]\nonfront=0\n");
  TForm1& f = Start();
  EXPECT_TRUE(ws::IsTopMost(&f));
  EXPECT_FALSE(f.mnuonfront->isChecked());
  // The setting takes effect at the next application of the rule.
  f.ApplyTopMostRule();
  EXPECT_FALSE(ws::IsTopMost(&f));
}

TEST_F(StartupTest, CountdownSlotIsDisarmedAndRingsOnce) {
  WriteIni("[timer0]\nonset=1\none=0\nhh=1\nmm=30\n[timer3]\nonset=1\nhh=6\nmm=45\n");
  TForm1& f = Start();
  EXPECT_FALSE(f.State().alarms[0].onset);
  EXPECT_TRUE(f.State().alarms[0].one);
  EXPECT_TRUE(f.State().alarms[3].onset);
  EXPECT_DOUBLE_EQ(f.State().alarms[3].time, EncodeTime(6, 45, 0));
}

TEST_F(StartupTest, EffectDayOnSundaysAndOneRunInTwoOtherwise) {
  struct Case {
    int day;  // December 2026: the 13th is a Sunday
    int draw;
    bool effect_day;
  };
  const Case cases[] = {{13, 1, true}, {13, 0, true}, {15, 0, true}, {15, 1, false}};
  for (const Case& c : cases) {
    clock.Set(2026, 12, c.day, 9, 0, 0);
    random.queue = {c.draw};
    Start();
    EXPECT_EQ(form1->effect_day, c.effect_day) << c.day << " " << c.draw;
    EXPECT_NE(random.last_seed, 0u) << "seeded from the clock";
  }
}

TEST_F(StartupTest, FreshFileAfterFirstRunHoldsOnlyThePositionAndTheArmedFlags) {
  CopyDefaultFiles();
  Start();
  form1->move(400, 200);
  form1->close();
  EXPECT_EQ(ReadIni(),
            "[pos]\ntop=200\nleft=400\n"
            "[timer]\nonset=0\n"
            "[timer2]\nonset=0\n[timer3]\nonset=0\n[timer4]\nonset=0\n"
            "[timer5]\nonset=0\n[timer6]\nonset=0\n");
}

TEST_F(StartupTest, ExitSavesDisarmedOneShotSlotAndNotTheCountdown) {
  CopyDefaultFiles();
  WriteIni("; my alarms\n[timer2]\nonset=1\nhh=7\nmm=30\nsound=0\n[extra]\nkeep=me\n");
  TForm1& f = Start();
  f.State().alarms[0].onset = true;
  SetTime(7, 30, 0);
  Tick();
  ASSERT_TRUE(D().Ringing());
  SetTime(7, 30, 3);
  D().StopAlarm();
  bool closed = false;
  f.on_closed = [&] { closed = true; };
  f.close();
  EXPECT_TRUE(closed);
  IniFile ini(dir.File(QStringLiteral("tickwell.ini")));
  EXPECT_FALSE(ini.ReadBool(QStringLiteral("timer2"), QStringLiteral("onset"), true));
  EXPECT_FALSE(ini.ValueExists(QStringLiteral("timer0"), QStringLiteral("onset")));
  EXPECT_EQ(ini.ReadString(QStringLiteral("extra"), QStringLiteral("keep"), {}), "me");
  EXPECT_TRUE(ini.Text().startsWith(QStringLiteral("; my alarms")));
}

TEST_F(StartupTest, UnwritableSettingsFileIsReportedAndStillLetsTheProgramClose) {
  CopyDefaultFiles();
  Start();
  // A folder where the file should be: the write fails.
  QDir(dir.Dir()).mkdir(QStringLiteral("tickwell.ini"));
  bool closed = false;
  form1->on_closed = [&] {
    closed = true;
    // Shown before the program ends, not posted to a loop that is ending.
    EXPECT_EQ(messages.errors.size(), 1);
  };
  form1->close();
  EXPECT_TRUE(closed);
  EXPECT_EQ(messages.errors, QStringList{dir.File(QStringLiteral("tickwell.ini")) +
                                         QStringLiteral(" に書き込めません")});
}

TEST_F(StartupTest, HookReportsMediaAndSettingsErrorsAndDropsOthers) {
  Start();
  DeliverException(std::make_exception_ptr(MediaError("cannot open")));
  DeliverException(std::make_exception_ptr(std::runtime_error("anything")));
  DeliverException(std::make_exception_ptr(IniWriteError(QStringLiteral("/x/tickwell.ini"))));
  EXPECT_EQ(messages.errors, (QStringList{QStringLiteral("再生エラー"),
                                          QStringLiteral("/x/tickwell.ini に書き込めません")}));
}

TEST_F(StartupTest, BadSettingsFilesStartWithDefaults) {
  CopyDefaultFiles();
  QByteArray binary;
  for (int i = 0; i < 4096; ++i) binary.append(static_cast<char>((i * 37) & 0xFF));
  const QByteArray huge_line = "[pos]\nleft=" + QByteArray(3 * 1024 * 1024, '7') + "\ntop=99\n";
  const QByteArray files[] = {
      "",
      binary,
      "\xff\xfe[pos]\nleft=\x80\x81\n",
      huge_line,
      "[pos]\nsize=100000\n[tokei]\nsize=-40\n",
      "[pos]\nsize=-5\nleft\n[pos]\nleft=1\n",
      "[timer]\nonset=1\nhh=99\nmm=-3\n[color]\nhh=notacolour\n",
  };
  for (const QByteArray& text : files) {
    SCOPED_TRACE(text.left(40).toHex().toStdString());
    WriteIni(text);
    Start();
    TForm1& f = *form1;
    if (text == huge_line) {
      EXPECT_EQ(f.pos(), QPoint(360, 99)) << "no number: the default";
    }
    EXPECT_GE(f.width(), 3);
    EXPECT_LE(f.width(), 1002);
    EXPECT_GE(f.State().tokei_size, 10);
    EXPECT_EQ(f.State().color_hh, clFuchsia);
    EXPECT_EQ(f.State().alarms[1].time, 0.0);
    f.close();
    // Lines it did not understand survive the exit write.
    if (text.contains("\nleft\n")) {
      EXPECT_TRUE(ReadIni().contains("\nleft\n"));
    }
  }
}

}  // namespace

namespace {

using MenuTest = AppFixture;

TEST_F(MenuTest, AlwaysOnTopToggleSavesAndApplies) {
  WriteIni("[pos]\nonfront=0\n");
  TForm1& f = Start();
  ASSERT_TRUE(ws::IsTopMost(&f)) << "top-most from the start-up rule alone";

  f.mnuonfrontClick();
  EXPECT_TRUE(f.mnuonfront->isChecked());
  EXPECT_TRUE(ws::IsTopMost(&f));
  EXPECT_TRUE(IniFile(dir.File(QStringLiteral("tickwell.ini")))
                  .ReadBool(QStringLiteral("pos"), QStringLiteral("onfront"), false));

  f.mnuonfrontClick();
  EXPECT_FALSE(f.mnuonfront->isChecked());
  EXPECT_FALSE(ws::IsTopMost(&f));
  EXPECT_EQ(ReadIni(), "[pos]\nonfront=0\n") << "twice: back to the old file";
}

TEST_F(MenuTest, ExitClosesTheButtonAndSaves) {
  CopyDefaultFiles();
  TForm1& f = Start();
  bool closed = false;
  f.on_closed = [&] { closed = true; };
  f.Exit1->trigger();
  EXPECT_TRUE(closed);
  EXPECT_TRUE(ReadIni().startsWith("[pos]\ntop=120\nleft=360\n"));
}

}  // namespace
