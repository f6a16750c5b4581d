// SPDX-License-Identifier: GPL-3.0-or-later
// Presses that an open modal window keeps from the button (the window
// system reports them to the button instead): a ringing slot still stops,
// and the dialog, with what was typed into it, stays as it was.
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTest>

#include "AppFixture.h"

namespace {

class ModalPressTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    CopyDefaultFiles();
    Start();
    form1->show();
  }
  Talarm& Slot(int i) { return form1->State().alarms[i]; }
  void Arm(int i, int h, int m) {
    Slot(i).onset = true;
    Slot(i).time = EncodeTime(h, m, 0);
    Slot(i).one = false;
    form1->AlarmsChanged();
  }
  void FireAt(int h, int m, int s) {
    SetTime(h, m, s);
    Tick();
    ASSERT_TRUE(D().Ringing());
  }
  // A press the modal window blocked, at a point of the button's window.
  ws::BlockedPress PressAt(QPoint at, Qt::MouseButton button) const {
    ws::BlockedPress press;
    press.window = form1.get();
    press.button = button;
    press.position = at;
    press.global = form1->mapToGlobal(at);
    return press;
  }
  QPoint Centre() const {
    return form1->Panel1->mapTo(form1.get(), form1->Panel1->rect().center());
  }
  // Inside the button's disc, on the pedestal round the centre.
  QPoint Pedestal() const { return form1->Panel0->mapTo(form1.get(), QPoint(-4, 15)); }
};

TEST_F(ModalPressTest, APressUnderADialogStopsTheRingAndLeavesTheDialogAsItWas) {
  struct Case {
    const char* what;
    bool centre;
    Qt::MouseButton button;
    int seconds_into_ring;
    bool stops;
  } const cases[] = {
      {"left on the centre", true, Qt::LeftButton, 3, true},
      {"middle on the centre", true, Qt::MiddleButton, 3, true},
      {"left on the centre within the first two seconds", true, Qt::LeftButton, 2, false},
      {"right on the centre (no menu)", true, Qt::RightButton, 3, false},
      {"left on the pedestal", false, Qt::LeftButton, 3, false},
  };
  QDialog dialog;
  dialog.setWindowModality(Qt::ApplicationModal);
  auto* edit = new QLineEdit(&dialog);
  dialog.show();
  edit->setFocus();
  QTest::keyClicks(edit, QStringLiteral("07:45"));
  QWidget other;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clock_window->hide();
    Arm(1, 7, 30);
    Slot(1).showclock = true;
    clock.Set(std::floor(clock.Now()) + 1);  // a new day
    FireAt(7, 30, 0);
    ASSERT_TRUE(clock_window->isVisible()) << "the ring opened the clock";
    ASSERT_TRUE(player->playing);
    const int stops_before = player->stops;
    // Another window is active before the press.
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &other; }, 2000));

    SetTime(7, 30, c.seconds_into_ring);
    form1->PressUnderModalWindow(PressAt(c.centre ? Centre() : Pedestal(), c.button));
    EXPECT_EQ(D().Ringing(), !c.stops);
    EXPECT_EQ(player->stops, stops_before + (c.stops ? 1 : 0)) << "the sound stops with the ring";
    EXPECT_EQ(form1->AlarmPictureShows(), false) << "the blinking shows the centre at the stop";
    EXPECT_EQ(clock_window->isVisible(), !c.stops) << "the clock the ring opened closes";
    if (c.stops) EXPECT_FALSE(form1->State().showing.alarm_shown);
    EXPECT_TRUE(Slot(1).onset) << "a slot that rings every day stays armed";
    EXPECT_FALSE(form1->PopupMenu1->isVisible());
    // The dialog as it was, brought to the front.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(edit->text(), QStringLiteral("07:45"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &dialog; }, 2000));
    other.hide();
    if (D().Ringing()) D().StopAlarm();
  }
}

TEST_F(ModalPressTest, NothingRingingAPressOnlyBringsTheDialogForward) {
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("ポコリン"), QStringLiteral("text"));
  box.setWindowModality(Qt::ApplicationModal);
  box.show();
  QWidget other;
  for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &other; }, 2000));
    form1->PressUnderModalWindow(PressAt(Centre(), button));
    EXPECT_FALSE(D().Ringing());
    EXPECT_FALSE(clock_window->isVisible()) << "no clock opens: the release never comes";
    EXPECT_FALSE(form1->PopupMenu1->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &box; }, 2000));
    other.hide();
  }
}

// A start-up box that nobody answers while six alarms ring through two days:
// each ring stops at a press under it, and the box stays.
TEST_F(ModalPressTest, ABoxNobodyAnswersForHoursLetsEveryRingBeStopped) {
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("ポコリン"), QStringLiteral("unanswered"));
  box.setWindowModality(Qt::ApplicationModal);
  box.show();
  const int hours[] = {6, 9, 12, 15, 18, 21};
  for (int slot = 1; slot <= 6; ++slot) Arm(slot, hours[slot - 1], 0);
  int rings = 0;
  for (int day = 0; day < 2; ++day) {
    for (int slot = 1; slot <= 6; ++slot) {
      SCOPED_TRACE(testing::Message() << "day " << day << ", slot " << slot);
      FireAt(hours[slot - 1], 0, 1);
      EXPECT_EQ(static_cast<int>(D().RingingIndex()), slot);
      // The ring goes on until a press: the blinking ticks under the box.
      SetTime(hours[slot - 1], 0, 30);
      Tick();
      ASSERT_TRUE(D().Ringing());
      form1->PressUnderModalWindow(PressAt(Centre(), Qt::LeftButton));
      EXPECT_FALSE(D().Ringing());
      ++rings;
      EXPECT_TRUE(box.isVisible());
    }
    clock.Set(std::floor(clock.Now()) + 1);
  }
  EXPECT_EQ(rings, 12);
  EXPECT_EQ(player->stops, 12);
}

}  // namespace
