// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <stdexcept>

#include "AppFixture.h"
#include "alarms/TForm3.h"
#include "alarms/Tform_aop.h"
#include "platform/SpeedButton.h"
#include "platform/SpinEdit.h"

namespace {

class AlarmMenuTest : public AppFixture {
 protected:
  // Runs fn on the alarm dialog once the menu command has shown it.
  void OnAlarmDialog(std::function<void(TForm3&)> fn) {
    QTimer::singleShot(0, [fn] {
      auto* f = qobject_cast<TForm3*>(QApplication::activeModalWidget());
      if (!f) {
        ADD_FAILURE() << "no alarm dialog";
        return;
      }
      fn(*f);
    });
  }
  int MarkPixels() {
    const QImage& pic = form1->Image1->Picture();
    int n = 0;
    for (int y = 0; y < pic.height(); ++y)
      for (int x = 0; x < pic.width(); ++x)
        n += (pic.pixel(x, y) & 0xFFFFFF) == (ColorToRgb(clPurple) & 0xFFFFFF);
    return n;
  }
};

TEST_F(AlarmMenuTest, AlarmsRingUnderTheDialogAndOkLeavesTheMarkExactlyWhenASlotIsArmed) {
  CopyDefaultFiles();
  WriteIni("[timer3]\nonset=1\nhh=7\nmm=30\n");
  TForm1& f = Start();
  SetTime(7, 29, 50);
  ASSERT_GT(MarkPixels(), 10);

  bool rang = false;
  OnAlarmDialog([&](TForm3& d) {
    // The dispatcher goes on under the modal dialog.
    SetTime(7, 30, 0, 500);
    Tick();
    rang = D().Ringing();
    D().StopAlarm();
    // The options dialog's hook is in force.
    DeliverException(std::make_exception_ptr(std::runtime_error("x")));
    d.btn_off[3]->Click();
    d.btnok->click();
  });
  f.mnutimerClick();
  EXPECT_TRUE(rang);
  EXPECT_EQ(messages.errors, QStringList{"不明なエラー"});
  EXPECT_FALSE(f.State().alarms[3].onset);
  EXPECT_EQ(MarkPixels(), 0);

  // Slot 0 alone armed (a running countdown) also carries the mark.
  f.State().alarms[0].onset = true;
  OnAlarmDialog([](TForm3& d) { d.btnok->click(); });
  f.mnutimerClick();
  EXPECT_GT(MarkPixels(), 10);
  f.State().alarms[0].onset = false;

  OnAlarmDialog([](TForm3& d) {
    d.btn_set[1]->Click();
    d.hspin[1]->SetValue(6);
    d.mspin[1]->SetValue(15);
    d.btnok->click();
  });
  f.mnutimerClick();
  EXPECT_TRUE(ReadIni().contains("[timer]\nonset=1\nhh=6\nmm=15\n"));
  EXPECT_GT(MarkPixels(), 10);
}

// The user unticks the ringing slot's sound in its options and closes them
// with OK while the sound is between two plays, then stops the alarm from
// the tray: the sound ends for good.
TEST_F(AlarmMenuTest, UntickingTheRingingSlotsSoundThenStoppingEndsTheSound) {
  CopyDefaultFiles();
  WriteIni("[timer]\nonset=1\nhh=7\nmm=30\n");
  TForm1& f = Start();
  auto* sound = static_cast<FakeMediaPlayer*>(D().Player());
  SetTime(7, 30, 0);
  Tick();
  ASSERT_TRUE(D().Ringing());
  ASSERT_TRUE(sound->playing);
  OnAlarmDialog([&](TForm3& d) {
    Tform_aop* aop = nullptr;
    for (QWidget* w : QApplication::allWidgets())
      if (auto* found = dynamic_cast<Tform_aop*>(w)) aop = found;
    ASSERT_NE(aop, nullptr);
    aop->slot = 1;
    aop->FormShow();
    aop->CheckBox1->setChecked(false);
    sound->FinishPlay();  // the end of a play, its notification not yet delivered
    aop->BitBtn1->click();
    d.btnok->click();
  });
  f.mnutimerClick();
  EXPECT_FALSE(f.State().alarms[1].sound);
  SetTime(7, 30, 5);
  f.TrayIcon1MouseDown(TMouseButton::mbLeft, ssLeft, 0, 0);
  sound->DeliverNotifications();
  EXPECT_FALSE(D().Ringing());
  EXPECT_FALSE(sound->playing);
  EXPECT_EQ(sound->stops, 1);
  EXPECT_EQ(sound->plays, 1) << "no notification started it again";
}

}  // namespace
