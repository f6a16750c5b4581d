// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <exception>
#include <vector>

#include "platform/Color.h"
#include "platform/ExceptionHook.h"
#include "settings/TForm_color.h"
#include "support/TestScreens.h"

namespace {

class ColorChooserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetExceptionHook([this](std::exception_ptr) { ++hook_calls; });
  }
  void TearDown() override { SetExceptionHook(nullptr); }

  // Shows the chooser without a modal loop; the show sets every control.
  void ShowWith(TColor c) {
    dlg.picked_color = c;
    dlg.hide();
    dlg.show();
  }
  QStringList Fields() const { return {dlg.Edit1->text(), dlg.Edit2->text(), dlg.Edit3->text()}; }
  void Type(QLineEdit* edit, Qt::Key key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(edit, &press);
  }

  TestScreens screens;
  TForm_color dlg{screens};
  int hook_calls = 0;
};

TEST_F(ColorChooserTest, LooksAsDesigned) {
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("色設定"));
  EXPECT_EQ(dlg.maximumSize(), QSize(400, 240));
  EXPECT_EQ(dlg.minimumSize(), QSize(120, 60));
  ASSERT_EQ(dlg.ComboBox1->count(), 21);
  EXPECT_EQ(dlg.ComboBox1->itemText(0), QStringLiteral("色名で指定"));
  EXPECT_EQ(dlg.ComboBox1->itemText(18), QStringLiteral("50%グレー"));
  EXPECT_EQ(dlg.ScrollBar1->pageStep(), 10);
  EXPECT_EQ(dlg.ScrollBar1->maximum(), 255);
}

TEST_F(ColorChooserTest, SystemColourShowsItsRgbAndComesBackPlainOnlyWhenABarMoved) {
  // The bars start at 0, so the first show moves them and the swatch becomes
  // the plain value.
  ShowWith(clBtnFace);
  EXPECT_EQ(Fields(), QStringList({"240", "240", "240"}));
  EXPECT_EQ(dlg.Swatch(), RGBColor(240, 240, 240));
  dlg.BitBtn1Click();
  EXPECT_EQ(dlg.picked_color, RGBColor(240, 240, 240));

  // Shown again with the bars already there: no bar moves, and OK hands the
  // system colour back unchanged.
  ShowWith(clBtnFace);
  EXPECT_EQ(Fields(), QStringList({"240", "240", "240"}));
  EXPECT_EQ(dlg.Swatch(), clBtnFace);
  EXPECT_EQ(dlg.palette().color(QPalette::Window), QColor(240, 240, 240));
  dlg.BitBtn1Click();
  EXPECT_EQ(dlg.picked_color, clBtnFace);
}

TEST_F(ColorChooserTest, NamedColoursSetFieldsBarsAndSwatch) {
  ShowWith(clBlack);
  dlg.ComboBox1->setCurrentIndex(18);
  dlg.ComboBox1Select();
  EXPECT_EQ(Fields(), QStringList({"160", "160", "164"}));
  EXPECT_EQ(dlg.ScrollBar3->value(), 164);
  EXPECT_EQ(dlg.Swatch(), TColor{0x00A4A0A0});
  // The prompt item changes nothing.
  dlg.ComboBox1->setCurrentIndex(0);
  dlg.ComboBox1Select();
  EXPECT_EQ(dlg.Swatch(), TColor{0x00A4A0A0});
  EXPECT_EQ(Fields(), QStringList({"160", "160", "164"}));
  dlg.BitBtn1Click();
  EXPECT_EQ(dlg.picked_color, clMedGray);
  // The next show starts at the prompt again.
  ShowWith(clRed);
  EXPECT_EQ(dlg.ComboBox1->currentIndex(), 0);
}

TEST_F(ColorChooserTest, CancelAfterMovingBarsKeepsTheColourHandedIn) {
  ShowWith(clRed);
  dlg.ScrollBar2->setValue(100);
  dlg.ScrollBar3->setValue(30);
  EXPECT_EQ(dlg.Swatch(), RGBColor(255, 100, 30));
  EXPECT_EQ(Fields(), QStringList({"255", "100", "30"}));
  dlg.BitBtn2Click();
  EXPECT_EQ(dlg.picked_color, clRed);
  // OK without any change returns the colour handed in.
  ShowWith(clTeal);
  dlg.BitBtn1Click();
  EXPECT_EQ(dlg.picked_color, clTeal);
}

TEST_F(ColorChooserTest, KeyFilterLetsOnlyDigitsThrough) {
  ShowWith(RGBColor(12, 0, 0));
  dlg.Edit1->setCursorPosition(2);
  struct Case {
    Qt::Key key;
    const char* text;
    const char* after;
  } const cases[] = {
      {Qt::Key_A, "a", "12"},     {Qt::Key_Backspace, "\b", "12"}, {Qt::Key_Minus, "-", "12"},
      {Qt::Key_Space, " ", "12"}, {Qt::Key_3, "3", "123"},         {Qt::Key_Left, "", "123"},
      {Qt::Key_Delete, "", "12"},  // Delete types nothing and keeps working
  };
  for (const Case& c : cases) {
    Type(dlg.Edit1, c.key, QString::fromLatin1(c.text));
    EXPECT_EQ(dlg.Edit1->text(), QString::fromLatin1(c.after)) << c.text;
  }
  for (QChar ch : QStringLiteral("0123456789")) EXPECT_FALSE(TForm_color::Edit1KeyPress(ch));
  EXPECT_TRUE(TForm_color::Edit1KeyPress(QChar('\b')));
  EXPECT_TRUE(TForm_color::Edit1KeyPress(QChar(u'１')));  // a wide digit is no digit here
}

TEST_F(ColorChooserTest, LeavingAFieldMovesItsBarClampedAndLargeNumbersTakeTheirLowBits) {
  ShowWith(RGBColor(100, 0, 0));
  dlg.Edit1->setText(QStringLiteral("300"));
  dlg.Edit1Exit();
  // The bar moves to 255 and writes the clamped value back.
  EXPECT_EQ(dlg.ScrollBar1->value(), 255);
  EXPECT_EQ(dlg.Edit1->text(), QStringLiteral("255"));
  EXPECT_EQ(RedOf(dlg.Swatch()), 255);

  // With the bar already at 255 the field keeps what was typed, and the next
  // bar change takes its low eight bits.
  dlg.Edit1->setText(QStringLiteral("300"));
  dlg.Edit1Exit();
  EXPECT_EQ(dlg.Edit1->text(), QStringLiteral("300"));
  dlg.ScrollBar2->setValue(5);
  EXPECT_EQ(dlg.Swatch(), RGBColor(44, 5, 0));
}

TEST_F(ColorChooserTest, AnEmptyFieldChangesNothingAndShowsNoError) {
  ShowWith(RGBColor(10, 20, 30));
  dlg.Edit2->setText(QString());
  dlg.Edit2Exit();
  EXPECT_EQ(dlg.ScrollBar2->value(), 20);
  dlg.ScrollBar1->setValue(99);
  EXPECT_EQ(dlg.Edit1->text(), QStringLiteral("99"));
  EXPECT_EQ(dlg.Swatch(), RGBColor(10, 20, 30));
  // A number too large for an integer counts as no number.
  dlg.Edit3->setText(QStringLiteral("99999999999"));
  dlg.Edit3Exit();
  EXPECT_EQ(dlg.ScrollBar3->value(), 30);
  EXPECT_EQ(hook_calls, 0);
}

TEST_F(ColorChooserTest, ListItemsCarryAnOutlinedSwatchLeftOfTheCaption) {
  QImage img(200, 18, QImage::Format_RGB32);
  img.fill(Qt::white);
  {
    QPainter p(&img);
    p.setBrush(Qt::white);
    p.setPen(Qt::black);
    TForm_color::ComboBox1DrawItem(p, 5, QRect(0, 0, 200, 18), false);
  }
  // The swatch spans x 2..19 and y 2..13: black outline, colour inside.
  EXPECT_EQ(img.pixel(2, 2), qRgb(0, 0, 0));
  EXPECT_EQ(img.pixel(19, 13), qRgb(0, 0, 0));
  EXPECT_EQ(img.pixel(10, 8), ToQColor(clSkyBlue).rgb());
  EXPECT_EQ(img.pixel(20, 8), qRgb(255, 255, 255));
  EXPECT_EQ(img.pixel(10, 15), qRgb(255, 255, 255));
}

}  // namespace
