// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "AlarmsFixture.h"
#include "alarms/AlarmDial.h"
#include "alarms/TForm3.h"
#include "alarms/Tform_aop.h"
#include "core/Settings.h"
#include "platform/SpeedButton.h"
#include "platform/SpinEdit.h"
#include "platform/WindowServices.h"

namespace {

// Drives the alarm dialog through its real widgets, against a settable clock and a scratch folder,
// and checks what it shows, what it stores and what it asks of its host. A test usually arms slots
// in the shared state, calls Open to build and show the two dialogs, edits the fields, then closes
// with OK or another way out. The state, the settings file and the host's call list are then
// compared. Edits stay in the widgets until OK, so several tests check that the state is unchanged
// first.
class TForm3Test : public AlarmsFixture {
 protected:
  void SetUp() override {
    screens.SetSize(QSize(1280, 1024));
    clock.Set(2026, 12, 15, 9, 0, 0);
  }
  // The alarm dialog was given a reference to the options dialog, so it goes first; the other
  // order would leave it holding a dead reference for a moment.
  void TearDown() override {
    form3.reset();
    aop.reset();
    AlarmsFixture::TearDown();
  }
  // The options dialog is built first because the alarm dialog takes it by reference. The exposure
  // check is an EXPECT since ASSERT needs a function that returns void. A second call builds both
  // anew over the same state, so what a test sees after it comes from the state or the file and
  // not from old widgets.
  TForm3& Open() {
    aop = std::make_unique<Tform_aop>(state, MakeServices(), host);
    form3 = std::make_unique<TForm3>(state, MakeServices(), host, *aop);
    form3->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form3.get()));
    return *form3;
  }
  // Writes straight to the shared state, so call it before Open for the dialog to show the slot.
  // With on = false the slot keeps its time but is disarmed.
  void Arm(int slot, int h, int m, bool on = true) {
    state.alarms[static_cast<std::size_t>(slot)].onset = on;
    state.alarms[static_cast<std::size_t>(slot)].time = EncodeTime(h, m, 0);
  }
  // Joins the raw field texts without padding or range checks: 7:05 reads "7:5", and a minute not
  // yet normalised stays visible as "5:75".
  QString Shown(int N) const { return form3->hspin[N]->Text() + ":" + form3->mspin[N]->Text(); }
  // The corner pixel lies on the dial picture's background, which must match the panel's colour.
  // The mask drops alpha so that plain RGB values compare equal.
  QRgb Corner(int N) const { return form3->Image[N]->Picture().pixel(0, 0) & 0xFFFFFF; }

  std::unique_ptr<Tform_aop> aop;
  std::unique_ptr<TForm3> form3;
};

TEST_F(TForm3Test, OpeningShowsTheStoredTimesAndStates) {
  Arm(1, 7, 5);
  Arm(2, 0, 0, false);
  Arm(4, 23, 59);
  TForm3& f = Open();
  EXPECT_EQ(f.windowTitle(), "タイマー設定");
  EXPECT_EQ(f.size(), QSize(672, 410));
  // Centred on the 1280 x 1024 screen from SetUp: (1280 - 672) / 2 = 304 and (1024 - 410) / 2 =
  // 307.
  EXPECT_EQ(f.pos(), QPoint((1280 - 672) / 2, (1024 - 410) / 2));
  const QRect panels[] = {{0, 0, 329, 113},     {344, 0, 329, 113}, {0, 120, 329, 113},
                          {344, 120, 329, 113}, {0, 240, 329, 113}, {344, 240, 329, 113}};
  for (int N = 1; N <= 6; ++N) EXPECT_EQ(f.Panel[N]->geometry(), panels[N - 1]) << N;
  EXPECT_EQ(Shown(1), "7:5");
  EXPECT_EQ(Shown(2), "0:0");  // not the -1 the fields start with
  EXPECT_EQ(Shown(4), "23:59");
  EXPECT_EQ(Shown(6), "0:0");
  for (int N = 1; N <= 6; ++N) {
    const bool armed = N == 1 || N == 4;
    EXPECT_EQ(f.btn_set[N]->Down(), armed) << N;
    EXPECT_EQ(f.btn_off[N]->Down(), !armed) << N;
    EXPECT_EQ(f.Panel[N]->Color(), armed ? clCream : clBtnFace) << N;
    EXPECT_EQ(Corner(N), ColorToRgb(armed ? clCream : clBtnFace) & 0xFFFFFF) << N;
  }
  EXPECT_EQ(f.ampm[1]->text(), "AM");
  EXPECT_EQ(f.ampm[4]->text(), "PM");
}

// A minute stepped past either end moves the hour by one, and the hour wraps without touching a
// date: 23:59 up gives 0:0. Typed hours wrap by 24, so 30 becomes 6 and 99 becomes 3. An emptied
// field acts like one step below zero: hour 23, or minute 59 of the hour before. A typed minute of
// 60 carries at once, but 75 stays as typed until the focus leaves, then gives minute 0 of the
// next hour.
TEST_F(TForm3Test, FieldsCarryBetweenMinuteAndHourDigitByDigit) {
  enum Field { H, M };
  const struct {
    int h, m;
    Field field;
    const char* keys;  // typed over the whole text; "^" Up, "v" Down, "<" empty, "|" leave
    const char* shown;
  } cases[] = {
      {7, 59, M, "^", "8:0"},   {7, 0, M, "v", "6:59"},    {23, 59, M, "^", "0:0"},
      {0, 0, M, "v", "23:59"},  {23, 10, H, "^", "0:10"},  {0, 10, H, "v", "23:10"},
      {5, 10, H, "30", "6:10"}, {5, 10, H, "99", "3:10"},  {5, 10, H, "<", "23:10"},
      {5, 10, M, "<", "4:59"},  {5, 10, M, "60", "6:0"},   {5, 10, M, "75", "5:75"},
      {5, 10, M, "75|", "6:0"}, {23, 10, M, "75|", "0:0"},
  };
  TForm3& f = Open();
  for (const auto& c : cases) {
    f.hspin[1]->SetValue(c.h);
    f.mspin[1]->SetValue(c.m);
    TSpinEdit* spin = c.field == H ? f.hspin[1] : f.mspin[1];
    spin->setFocus();
    // Selecting everything makes the first key replace the old text, so "30" is seen as 3 and then
    // 30, and the change handling runs after each digit.
    spin->Editor()->selectAll();
    for (const char* k = c.keys; *k; ++k) {
      switch (*k) {
        case '^':
          QTest::keyClick(spin->Editor(), Qt::Key_Up);
          break;
        case 'v':
          QTest::keyClick(spin->Editor(), Qt::Key_Down);
          break;
        case '<':
          QTest::keyClick(spin->Editor(), Qt::Key_Delete);
          break;
        case '|':
          // Moving the focus to a button is what makes the field normalise a minute such as 75.
          f.BitBtn[1]->setFocus(Qt::TabFocusReason);
          break;
        default:
          QTest::keyClick(spin->Editor(), *k);
      }
    }
    EXPECT_EQ(Shown(1), c.shown) << c.h << ":" << c.m << " " << c.keys;
    // The dial follows the fields.
    EXPECT_EQ(f.ampm[1]->text(), DialFaceFor(f.hspin[1]->Value()).label) << c.keys;
  }
  EXPECT_TRUE(state.alarms[1].time == 0);  // nothing stored
}

// The seconds are dropped before one minute is added, so 8:14:59 gives 8:15 and not 8:16. The sum
// carries through the hour and over midnight: 23:59 gives 0:0.
TEST_F(TForm3Test, CurrentTimeButtonTakesTheNextMinute) {
  TForm3& f = Open();
  const struct {
    int h, m, s;
    const char* shown;
  } cases[] = {{10, 59, 30, "11:0"}, {23, 59, 0, "0:0"}, {8, 14, 59, "8:15"}};
  for (const auto& c : cases) {
    clock.Set(2026, 12, 15, c.h, c.m, c.s);
    f.BitBtn[3]->click();
    EXPECT_EQ(Shown(3), c.shown) << c.h << ":" << c.m;
  }
}

TEST_F(TForm3Test, CurrentTimeLabelTurnsTealAtNoonAndBackAtMidnight) {
  TForm3& f = Open();
  const struct {
    int h, m, s, ms;
    const char* text;
    TColor back, fore;
  } cases[] = {
      {11, 59, 59, 900, " (現在時刻 11:59:59) ", clSkyBlue, clBlack},
      {12, 0, 0, 0, " (現在時刻 12:00:00) ", clTeal, clWhite},
      {23, 59, 59, 900, " (現在時刻 23:59:59) ", clTeal, clWhite},
      {0, 0, 0, 0, " (現在時刻 0:00:00) ", clSkyBlue, clBlack},
  };
  // The handler is called directly instead of waiting for the timer's 100 ms. The 900 ms cases
  // show that the time is cut to the second: the colours must not change before noon or midnight
  // is really reached.
  for (const auto& c : cases) {
    clock.Set(2026, 12, 15, c.h, c.m, c.s, c.ms);
    f.Timer1Timer();
    EXPECT_EQ(f.Label21->text(), QString::fromUtf8(c.text));
    EXPECT_EQ(f.Label21->palette().color(QPalette::Window), ToQColor(c.back)) << c.text;
    EXPECT_EQ(f.Label21->palette().color(QPalette::WindowText), ToQColor(c.fore)) << c.text;
  }
  EXPECT_EQ(f.Timer1->interval(), 100);
  EXPECT_TRUE(f.Timer1->isActive());
}

TEST_F(TForm3Test, SetAndReleaseRecolourThePanelAndStoreNothing) {
  Arm(2, 6, 30);
  TForm3& f = Open();
  const QImage before = f.Image[2]->Picture();
  QTest::mouseClick(f.btn_off[2], Qt::LeftButton);
  EXPECT_EQ(f.Panel[2]->Color(), clBtnFace);
  EXPECT_EQ(Corner(2), ColorToRgb(clBtnFace) & 0xFFFFFF);
  // A pixel inside the dial keeps its colour while the background changes, so recolouring must
  // replace the background alone.
  EXPECT_EQ(before.pixel(50, 30), f.Image[2]->Picture().pixel(50, 30));
  EXPECT_TRUE(state.alarms[2].onset);
  QTest::mouseClick(f.btn_set[2], Qt::LeftButton);
  // The second click on a button already down must change nothing; the picture then has to equal
  // the first one pixel for pixel.
  QTest::mouseClick(f.btn_set[2], Qt::LeftButton);
  EXPECT_EQ(f.Panel[2]->Color(), clCream);
  EXPECT_EQ(f.Image[2]->Picture(), before);
}

TEST_F(TForm3Test, OkWritesAllSixSlotsAndRefreshesTheButton) {
  Arm(3, 12, 0);
  TForm3& f = Open();
  QTest::mouseClick(f.btn_set[1], Qt::LeftButton);
  f.hspin[1]->SetValue(6);
  f.mspin[1]->SetValue(45);
  QTest::mouseClick(f.btn_off[3], Qt::LeftButton);
  QTest::mouseClick(f.btn_set[6], Qt::LeftButton);
  f.hspin[6]->SetValue(21);
  f.btnok->click();
  EXPECT_FALSE(f.isVisible());
  // Slot 1 uses the section without a number. Untouched slots are written too, and a disarmed slot
  // keeps its time: slot 3 gets onset=0 with hh=12. The options are absent, as no earlier save of
  // them failed here.
  EXPECT_EQ(QString::fromUtf8(ReadIni()),
            "[timer]\nonset=1\nhh=6\nmm=45\n"
            "[timer2]\nonset=0\nhh=0\nmm=0\n"
            "[timer3]\nonset=0\nhh=12\nmm=0\n"
            "[timer4]\nonset=0\nhh=0\nmm=0\n"
            "[timer5]\nonset=0\nhh=0\nmm=0\n"
            "[timer6]\nonset=1\nhh=21\nmm=0\n");
  EXPECT_TRUE(state.alarms[1].onset);
  EXPECT_DOUBLE_EQ(state.alarms[1].time, EncodeTime(6, 45, 0));
  EXPECT_FALSE(state.alarms[3].onset);
  EXPECT_TRUE(state.alarms[6].onset);
  EXPECT_DOUBLE_EQ(state.alarms[6].time, EncodeTime(21, 0, 0));
  // The dispatcher hears of the new times before the mark is drawn.
  EXPECT_EQ(host.calls, (QStringList{"AlarmsChanged", "ReloadCentrePicture", "DrawTimerMarks"}));
}

TEST_F(TForm3Test, CancelEscapeAndTheCloseBoxStoreNothing) {
  Arm(1, 7, 0);
  const SharedState before = state;
  // The state is not reset between the rounds, so a value leaking from one way of closing would
  // also show in the next.
  for (int way = 0; way < 3; ++way) {
    TForm3& f = Open();
    QTest::mouseClick(f.btn_off[1], Qt::LeftButton);
    f.hspin[1]->SetValue(9);
    QTest::mouseClick(f.btn_set[5], Qt::LeftButton);
    if (way == 0) f.btncancel->click();
    if (way == 1) QTest::keyClick(&f, Qt::Key_Escape);
    if (way == 2) f.close();
    EXPECT_FALSE(f.isVisible()) << way;
    EXPECT_FALSE(QFile::exists(host.IniPath())) << way;
    for (int N = 1; N <= 6; ++N) {
      EXPECT_EQ(state.alarms[N].onset, before.alarms[N].onset) << way;
      EXPECT_EQ(state.alarms[N].time, before.alarms[N].time) << way;
    }
    EXPECT_TRUE(host.calls.isEmpty());
  }
}

TEST_F(TForm3Test, EnterInAFieldNotYetNormalisedStoresTheNormalisedTime) {
  const struct {
    const char* typed;
    bool minute;
    int h, m;
  } cases[] = {{"75", true, 11, 0}, {"-5", true, 9, 59}, {"-5", false, 23, 30}};
  // Each round starts from 10:30. Minute 75 carries a single hour and drops the rest, giving 11:0.
  // Minute -5 gives 9:59, not 9:55, and hour -5 gives 23:30, as one step below zero would.
  for (const auto& c : cases) {
    QFile::remove(host.IniPath());
    Arm(2, 10, 30);
    TForm3& f = Open();
    TSpinEdit* spin = c.minute ? f.mspin[2] : f.hspin[2];
    spin->setFocus();
    // Typed over the text without the change handlers' help: the caret at
    // the start, then the digits.
    spin->SetText(QString::fromLatin1(c.typed));
    // Makes sure that the text is still out of range when Enter arrives; had it been normalised
    // already, the round would not exercise OK's own handling.
    ASSERT_EQ(spin->Text(), c.typed);
    QTest::keyClick(spin->Editor(), Qt::Key_Return);
    EXPECT_FALSE(f.isVisible()) << c.typed;
    EXPECT_DOUBLE_EQ(state.alarms[2].time, EncodeTime(c.h, c.m, 0)) << c.typed;
    EXPECT_TRUE(ReadIni().contains(
        QStringLiteral("[timer2]\nonset=1\nhh=%1\nmm=%2\n").arg(c.h).arg(c.m).toUtf8()))
        << c.typed;
    EXPECT_TRUE(messages.errors.isEmpty());
  }
}

// OK sets the alarms for this run whatever the file does; when it cannot be
// written, the box says that they are set but not saved, once the dialog
// has closed.
TEST_F(TForm3Test, AFileThatCannotBeWrittenStillSetsTheAlarmsAndTheBoxSaysTheyAreNotSaved) {
  // A folder under the settings file's name makes writing fail for every user, root included,
  // which removing permissions would not do.
  QDir(dir.Dir()).mkdir("tickwell.ini");
  Arm(1, 7, 0);
  TForm3& f = Open();
  f.hspin[1]->SetValue(8);
  QTest::mouseClick(f.btn_off[1], Qt::LeftButton);
  QTest::mouseClick(f.btn_set[2], Qt::LeftButton);
  f.btnok->click();
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(messages.errors,
            QStringList{QStringLiteral("アラームは設定しましたが、設定ファイルに保存できませんでした。\n") +
                        dir.File("tickwell.ini") + " に書き込めません"});
  EXPECT_FALSE(state.alarms[1].onset);
  EXPECT_DOUBLE_EQ(state.alarms[1].time, EncodeTime(8, 0, 0));
  EXPECT_TRUE(state.alarms[2].onset);
  EXPECT_EQ(host.calls, (QStringList{"AlarmsChanged", "ReloadCentrePicture", "DrawTimerMarks"}));
}

// In a folder that cannot be written, OK in the alarm dialog and in the
// options dialog set the slots for the run; once the folder can be written
// again, the next OK saves everything the user set, the options included.
TEST_F(TForm3Test, WhatTheFileCouldNotTakeIsSavedByTheNextOkThatCanWrite) {
  // File permissions do not hold root back, so the failure this test needs could not be produced
  // for that user.
  if (!OrdinaryUserRunsThis()) return;
  dir.Write("tickwell.ini", "; mine\n");
  // The folder loses its write permission while the file's own mode is left alone; the save is
  // still expected to fail and to leave the old content whole.
  ASSERT_TRUE(QFile::setPermissions(dir.Dir(), QFile::ReadOwner | QFile::ExeOwner));
  TForm3& f = Open();
  f.hspin[1]->SetValue(6);
  f.mspin[1]->SetValue(45);
  QTest::mouseClick(f.btn_set[1], Qt::LeftButton);
  // Queued before the click because the options dialog runs its own event loop and the click
  // returns after it has closed. The lambda runs inside that loop, so its captured references are
  // still valid.
  QTimer::singleShot(0, [&] {
    aop->SpinEdit3->SetValue(30);
    if (!aop->CheckBox4->isChecked()) aop->CheckBox4->click();
    aop->BitBtn1->click();
  });
  f.Btn_alarmop[3]->click();
  EXPECT_TRUE(state.alarms[3].limit);
  EXPECT_EQ(state.alarms[3].times, 30);
  f.btnok->click();
  EXPECT_TRUE(state.alarms[1].onset);
  EXPECT_DOUBLE_EQ(state.alarms[1].time, EncodeTime(6, 45, 0));
  ASSERT_EQ(messages.errors.size(), 2);
  EXPECT_TRUE(messages.errors[0].startsWith(
      QStringLiteral("オプションは設定しましたが、設定ファイルに保存できませんでした。\n")));
  EXPECT_TRUE(messages.errors[1].startsWith(
      QStringLiteral("アラームは設定しましたが、設定ファイルに保存できませんでした。\n") +
      dir.File("tickwell.ini") + " に書き込めません"));
  EXPECT_EQ(ReadIni(), "; mine\n");

  ASSERT_TRUE(QFile::setPermissions(dir.Dir(),
                                    QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  messages.errors.clear();
  // Nothing is edited in this second pair of dialogs. The times come from the shared state, and
  // the options that failed to save must have been remembered beyond the dialogs destroyed here.
  Open().btnok->click();
  EXPECT_TRUE(messages.errors.isEmpty());
  // Loading into a separate state shows what reached the file, since the running state already
  // held these values.
  SharedState saved;
  ButtonPlacement placement;
  LoadSettings(host.IniPath(), dir.Dir(), saved, placement);
  EXPECT_TRUE(saved.alarms[1].onset);
  EXPECT_DOUBLE_EQ(saved.alarms[1].time, EncodeTime(6, 45, 0));
  EXPECT_TRUE(saved.alarms[3].limit);
  EXPECT_EQ(saved.alarms[3].times, 30);
  EXPECT_TRUE(ReadIni().startsWith("; mine\n"));
}

TEST_F(TForm3Test, OptionsButtonPlacesTheOptionsDialogUnderOrAboveItsRow) {
  TForm3& f = Open();
  const int c = ws::CaptionHeight(&f);
  // The offsets count from the frame's corner plus the caption height. The first two rows use
  // their panel's lower edge: 0 + 113 = 113 and 120 + 113 = 233. The last row uses 302, since
  // slots 5 and 6 unroll upwards from there.
  const struct {
    int N, dx, dy;
  } cases[] = {{1, 5, 113}, {2, 335, 113}, {3, 5, 233}, {4, 335, 233}, {5, 5, 302}, {6, 335, 302}};
  for (const auto& k : cases) {
    QPoint at;
    int slot = -1;
    // Read inside the dialog's own event loop, before an upward unroll moves its top edge; reject
    // then ends the loop so that the click can return.
    QTimer::singleShot(0, [&] {
      at = aop->pos();
      slot = aop->slot;
      aop->reject();
    });
    f.Btn_alarmop[k.N]->click();
    EXPECT_EQ(slot, k.N);
    EXPECT_EQ(at, f.frameGeometry().topLeft() + QPoint(k.dx, c + k.dy)) << k.N;
  }
}

}  // namespace
