// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <stdexcept>

#include "AppFixture.h"
#include "alarms/Tform_aop.h"
#include "app/Program.h"
#include "countdown/TForm_cdntimer.h"
#include "face/TForm2.h"
#include "platform/SpeedButton.h"
#include "platform/SpinEdit.h"

namespace {

constexpr QRgb kCentre = qRgb(10, 200, 30);

// The whole program (button, clock window, countdown dialog) with a plain
// centre picture, so that the "T" mark shows as pixels of another colour.
// The dialog is made ahead here, as the menu makes it when first opened.
class CountdownTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    CopyDefaultFiles();
    QImage centre(50, 40, QImage::Format_RGB32);
    centre.fill(kCentre);
    centre.save(dir.File(QStringLiteral("centre.bmp")));
    WriteIni(("[bitmap]\nbutton=" + dir.File(QStringLiteral("centre.bmp")) + "\n").toUtf8());
    SetTime(10, 0, 0);
    program = std::make_unique<Program>(MakeServices(), dir.Dir());
    f1 = program->form1();
    // The test ticks the dispatcher itself (wake, from MakeServices).
    program->CompleteStartup();
    if (make_dialog) dialog = program->CountdownDialog();
  }
  void TearDown() override {
    program.reset();
    AppFixture::TearDown();
  }

  // Runs the menu command; `inside` runs while the dialog shows modally.
  void WithDialog(const std::function<void()>& inside) {
    bool ran = false;
    QTimer::singleShot(0, f1, [&] {
      ran = true;
      dialog = program->form_cdntimer();
      ASSERT_NE(dialog, nullptr);
      EXPECT_TRUE(dialog->isVisible());
      EXPECT_TRUE(dialog->isModal());
      inside();
      if (dialog->isVisible()) dialog->BitBtn1->click();
    });
    f1->mnu_cdntimerClick();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(dialog->isVisible());
  }
  bool MarkShows() const {
    const QImage& pic = f1->Image1->Picture();
    for (int y = 0; y < pic.height(); ++y)
      for (int x = 0; x < pic.width(); ++x)
        if ((pic.pixel(x, y) & 0xFFFFFF) != (kCentre & 0xFFFFFF)) return true;
    return false;
  }
  void Press() { f1->Image1MouseDown(TMouseButton::mbLeft, ssLeft, 5, 5); }
  void Release() { f1->Image1MouseUp(TMouseButton::mbLeft, 0, 5, 5); }

  std::unique_ptr<Program> program;
  TForm1* f1 = nullptr;
  TForm_cdntimer* dialog = nullptr;
  bool make_dialog = true;  // SetUp makes the dialog ahead
};

// The program as it starts: nothing has asked for the dialog yet.
class CountdownStartTest : public CountdownTest {
 protected:
  void SetUp() override {
    make_dialog = false;
    CountdownTest::SetUp();
  }
};

TEST_F(CountdownStartTest, MadeWhenFirstOpenedAndOnlyHiddenWhenClosed) {
  // The idle program has no window with text (no fonts loaded for it).
  EXPECT_EQ(program->form_cdntimer(), nullptr);
  EXPECT_EQ(f1->findChild<TForm_cdntimer*>(), nullptr);
  WithDialog([] {});
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(f1->findChild<TForm_cdntimer*>(), dialog) << "a dialog of the button's";
  EXPECT_FALSE(dialog->isVisible());
  const QPointer<TForm_cdntimer> same(dialog);
  WithDialog([] {});
  EXPECT_EQ(program->form_cdntimer(), same.data()) << "the same dialog after closing";
  EXPECT_FALSE(same.isNull());
}

TEST_F(CountdownStartTest, ASlotZeroFiringBeforeTheDialogWasOpenedMakesNone) {
  // Slot 0 armed from outside the dialog (as a stored countdown would be).
  f1->State().alarms[0].onset = true;
  f1->State().alarms[0].time = EncodeTime(10, 0, 5);
  SetTime(10, 0, 6);
  Tick();
  EXPECT_TRUE(f1->Ringing());
  EXPECT_EQ(program->form_cdntimer(), nullptr);
  EXPECT_TRUE(program->form2()->isVisible());
}

TEST_F(CountdownTest, TheRoadOfACountdown) {
  f1->State().houhou = 3;
  f1->State().alarms[0].sound = false;
  // Set 0 h 1 min and start; the close leaves the mark on the button.
  WithDialog([this] {
    dialog->SpinEdit1->SetValue(0);
    dialog->SpinEdit2->SetValue(1);
    dialog->btn_1->Click();
  });
  EXPECT_TRUE(f1->State().alarms[0].onset);
  EXPECT_TRUE(MarkShows());
  EXPECT_TRUE(ReadIni().contains("[timer0]\nhh=0\nmm=1\n"));

  // While it runs, a press shows the countdown face (houhou 3), a quick
  // re-press the clock.
  SetTime(10, 0, 10);
  Press();
  EXPECT_TRUE(f1->State().showing.show_countdown);
  EXPECT_TRUE(program->form2()->isVisible());
  Release();
  SetTime(10, 0, 11);
  Press();
  EXPECT_FALSE(f1->State().showing.show_countdown);
  Release();

  // It falls due a minute after the start: the dispatcher fires slot 0 and
  // the clock shows the countdown face.
  SetTime(10, 0, 59, 800);
  Tick();
  EXPECT_FALSE(f1->Dispatcher().Ringing());
  SetTime(10, 1, 0, 300);
  Tick();
  EXPECT_TRUE(f1->Dispatcher().Ringing());
  EXPECT_EQ(f1->Dispatcher().RingingIndex(), 0u);
  EXPECT_TRUE(f1->State().showing.show_countdown);
  EXPECT_TRUE(program->form2()->isVisible());
  SetTime(10, 1, 0, 800);
  Tick();
  EXPECT_TRUE(f1->AlarmPictureShows()) << "the button blinks";

  // A press after its first two seconds stops it and disarms slot 0.
  SetTime(10, 1, 2, 500);
  Tick();
  Press();
  EXPECT_FALSE(f1->Dispatcher().Ringing());
  EXPECT_FALSE(f1->State().alarms[0].onset);
  Release();
  EXPECT_FALSE(MarkShows());
  EXPECT_FALSE(program->form2()->isVisible());
}

TEST_F(CountdownTest, FallingDueWhileTheDialogShowsClosesIt) {
  f1->State().alarms[0].sound = false;
  QPointer<Tform_aop> aop;
  WithDialog([&] {
    aop = f1->findChild<Tform_aop*>();
    EXPECT_FALSE(aop.isNull());
    dialog->SpinEdit1->SetValue(0);
    dialog->SpinEdit2->SetValue(0);
    dialog->btn_1->Click();
    // Started at 0:00 it is due at once: the next tick fires it and ends
    // the modal showing.
    SetTime(10, 0, 0, 400);
    Tick();
    EXPECT_TRUE(f1->Dispatcher().Ringing());
    EXPECT_FALSE(dialog->isVisible());
  });
  EXPECT_FALSE(dialog->Timer1->isActive());
  EXPECT_TRUE(aop.isNull()) << "the command released the options dialog";
  // Opened again while it rings, the dial counts the time since.
  SetTime(10, 0, 45, 400);
  WithDialog([this] {
    EXPECT_TRUE(dialog->btn_1->Down());
    EXPECT_EQ(dialog->remain_ss, 45);
    EXPECT_TRUE(dialog->Timer1->isActive());
  });
}

TEST_F(CountdownTest, TheMarkAfterClosingFollowsTheArmedSlots) {
  // Closing with the countdown stopped and nothing armed: no mark, even if
  // one was drawn before.
  f1->State().alarms[3].onset = true;
  f1->DrawTimerMarks();
  f1->State().alarms[3].onset = false;
  ASSERT_TRUE(MarkShows());
  WithDialog([] {});
  EXPECT_FALSE(MarkShows());
  // Started and closed: the mark shows; stopped and closed: gone again.
  WithDialog([this] { dialog->btn_1->Click(); });
  EXPECT_TRUE(MarkShows());
  WithDialog([this] { dialog->btn_2->Click(); });
  EXPECT_FALSE(MarkShows());
}

}  // namespace

namespace {

TEST_F(CountdownTest, TheOptionsDialogServesSlotZeroForAsLongAsTheDialogShows) {
  QPointer<Tform_aop> aop;
  int slot = -1;
  QPoint at;
  QRect unrolled;
  WithDialog([&] {
    QTimer::singleShot(0, dialog, [&] {
      aop = qobject_cast<Tform_aop*>(QApplication::activeModalWidget());
      ASSERT_FALSE(aop.isNull());
      slot = aop->slot;
      ASSERT_TRUE(QTest::qWaitFor([&] { return aop->height() == Tform_aop::kFullHeight; }, 3000));
      ASSERT_FALSE(aop->roll_steps.empty());
      at = aop->roll_steps.front().topLeft() + QPoint(0, 2);
      unrolled = aop->geometry();
      EXPECT_TRUE(aop->CheckBox2->isHidden()) << "ring once is not offered for the countdown";
      aop->BitBtn2->click();
    });
    dialog->btnop->click();
    EXPECT_FALSE(aop.isNull()) << "the same options dialog until the countdown dialog closes";
  });
  EXPECT_EQ(slot, 0);
  // Placed at the dialog's left + 50 and its top + the options button's top,
  // it grows upwards from there with its lower edge fixed.
  EXPECT_EQ(at, QPoint(dialog->x() + 50, dialog->y() + 72));
  EXPECT_EQ(unrolled.bottom(), dialog->y() + 72 + 10 - 1);
  EXPECT_EQ(unrolled.height(), 240);
  EXPECT_TRUE(aop.isNull()) << "released when the countdown dialog has closed";
  EXPECT_TRUE(dialog->show_options == nullptr);
  // Its error hook stays for the rest of the run.
  DeliverException(std::make_exception_ptr(std::runtime_error("unexpected")));
  EXPECT_EQ(messages.errors.value(0), QStringLiteral("不明なエラー"));
}

}  // namespace
