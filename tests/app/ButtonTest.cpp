// SPDX-License-Identifier: GPL-3.0-or-later
#include <QImage>
#include <QMenu>

#include "AppFixture.h"
#include "core/TimerMark.h"
#include "platform/Canvas.h"

namespace {

using ButtonTest = AppFixture;

// The tests compare these texts whole, so any change of wording in the program must be repeated
// here.
const QString kCentreMessage = QStringLiteral(
    "設定したボタン中央部画像ファイルが見つからないので、デフォルトのものを使います");
const QString kAlarmMessage = QStringLiteral(
    "設定したアラーム用ボタン画像ファイルが見つからないので、デフォルトのものを使います");
const QString kPedestalMessage = QStringLiteral(
    "設定したボタン台座用画像ファイルが見つからないので、デフォルトのものを使います");

// Each pass writes the size before Start, which builds a new form in place of the last one, so a
// reference from an earlier pass must not be kept.
TEST_F(ButtonTest, SizesOfWindowPedestalAndCentre) {
  struct Case {
    int S, P, o;
  };
  // The rows fit P as two thirds of S to the nearest whole number and o as half of what is left,
  // with halves going up: 45 gives 30, and 15 / 2 = 7.5 gives 8.
  for (const Case& c : {Case{10, 7, 2}, Case{45, 30, 8}, Case{70, 47, 12}}) {
    SCOPED_TRACE(c.S);
    WriteIni(QStringLiteral("[pos]\nsize=%1\n").arg(c.S).toUtf8());
    TForm1& f = Start();
    EXPECT_EQ(f.size(), QSize(c.S + 2, c.S + 2));
    EXPECT_EQ(f.Panel_daiza->geometry(), QRect(0, 0, c.S, c.S));
    EXPECT_EQ(f.Panel0->geometry(), QRect(c.o, c.o, c.P, c.P));
    EXPECT_EQ(f.Panel1->geometry(), QRect(0, 0, c.P, c.P)) << "resting layout";

    // The window is the union of two discs; the lower one shows the dark
    // background as a one-pixel crescent at the lower right.
    const QRegion mask = f.mask();
    const QRegion pedestal = ws::EllipticRegion(0, 0, c.S, c.S);
    EXPECT_EQ(f.Panel_daiza->mask(), pedestal);
    // The pedestal covers columns 0 to S - 1, so column S at mid height belongs to the lower disc
    // alone; for S = 45 the point is (45, 22).
    const QPoint crescent(c.S, c.S / 2);
    EXPECT_TRUE(mask.contains(crescent));
    EXPECT_FALSE(pedestal.contains(crescent));
    EXPECT_TRUE(mask.contains(QPoint(0, c.S / 2)));
    EXPECT_FALSE(mask.contains(QPoint(0, 0)));
    EXPECT_FALSE(mask.contains(QPoint(c.S + 1, c.S + 1)));
    EXPECT_EQ(f.Panel0->mask(), ws::EllipticRegion(0, 0, c.P, c.P));
  }
}

// The inset is two pixels on every side, so the width goes from 30 to 30 - 2 * 2 = 26. The masks
// start at 0, 0 because a widget's mask is in its own coordinates.
TEST_F(ButtonTest, PressedLayoutShrinksTheCentreByTwoPixels) {
  TForm1& f = Start();
  f.SetPressedLayout();
  EXPECT_EQ(f.Panel1->geometry(), QRect(2, 2, 26, 26));
  EXPECT_EQ(f.Panel1->mask(), ws::EllipticRegion(0, 0, 26, 26));
  EXPECT_EQ(f.Image1->size(), QSize(26, 26));
  f.SetRestingLayout();
  EXPECT_EQ(f.Panel1->geometry(), QRect(0, 0, 30, 30));
  EXPECT_EQ(f.Panel1->mask(), ws::EllipticRegion(0, 0, 30, 30));
}

TEST_F(ButtonTest, TimerMarkLayoutAndColours) {
  const TimerMarkLayout l = TimerMark(50, 40);
  EXPECT_EQ(l.Fh, 26);
  EXPECT_EQ(l.x, 16);
  // The same space is left above and below: (40 - 26) / 2 = 7.
  EXPECT_EQ(l.y, 7);

  // A plain 50 x 40 centre picture in a colour of its own.
  QImage centre(50, 40, QImage::Format_RGB32);
  // The fill must differ from both mark colours, or the background would be counted as mark. The
  // file has to exist before Start, which reads its path from the ini.
  centre.fill(QColor(10, 200, 30));
  centre.save(dir.File(QStringLiteral("centre.bmp")));
  WriteIni(("[bitmap]\nbutton=" + dir.File(QStringLiteral("centre.bmp")) + "\n[timer4]\nonset=1\n")
               .toUtf8());
  TForm1& f = Start();
  const QImage& pic = f.Image1->Picture();
  ASSERT_EQ(pic.size(), QSize(50, 40));
  EXPECT_EQ(pic.format(), QImage::Format_RGB32);
  int mark = 0, outline = 0;
  for (int y = 0; y < pic.height(); ++y)
    for (int x = 0; x < pic.width(); ++x) {
      // The top byte is alpha, which is masked off on both sides so that only the colour is
      // compared.
      const QRgb p = pic.pixel(x, y) & 0xFFFFFF;
      if (p == (ColorToRgb(clPurple) & 0xFFFFFF)) ++mark;
      if (p == (ColorToRgb(0x00FF7F7F) & 0xFFFFFF)) ++outline;
    }
  EXPECT_GT(mark, 10) << "the T in clPurple";
  EXPECT_GT(outline, 10) << "outlined in ContrastColor(clPurple) = 0x00FF7F7F";

  // No slot armed: nothing is drawn.
  f.State().alarms[4].onset = false;
  // The T from the start is painted into the picture itself, so the picture is reloaded to wipe it
  // before the second draw, which then finds no armed slot.
  f.ReloadCentrePicture();
  f.DrawTimerMarks();
  EXPECT_EQ(f.Image1->Picture().pixel(25, 20) & 0xFFFFFF, qRgb(10, 200, 30) & 0xFFFFFF);
}

TEST_F(ButtonTest, MissingPicturesFallBackToTheDefaultsWithTheirMessages) {
  CopyDefaultFiles();
  const QString gone = dir.File(QStringLiteral("gone.bmp"));
  WriteIni(("[bitmap]\ndaiza=" + gone + "\nbutton=" + gone + "\nalarm=" + gone + "\n").toUtf8());
  TForm1& f = Start();
  // The order counts too: centre, alarm, pedestal, although the ini names the pedestal first.
  EXPECT_EQ(messages.messages, (QStringList{kCentreMessage, kAlarmMessage, kPedestalMessage}));
  EXPECT_FALSE(f.Image1->Picture().isNull());
  EXPECT_FALSE(f.Image3->Picture().isNull());
  EXPECT_FALSE(f.Image4->Picture().isNull());
  // Every build shows them again.
  f.BuildButton();
  // The recorded list is not cleared in between: three from the start and three from this build.
  EXPECT_EQ(messages.messages.size(), 6);
}

TEST_F(ButtonTest, PicturesAndDefaultsBothMissingLeaveThePanelsShowing) {
  TForm1& f = Start();
  // Only the dial message: the button pictures fall back silently.
  EXPECT_EQ(messages.messages.size(), 1);
  EXPECT_TRUE(f.Image1->Picture().isNull());
  EXPECT_TRUE(f.Image4->Picture().isNull());
  EXPECT_EQ(f.Panel_daiza->Color(), clMoneyGreen);
  EXPECT_EQ(f.Panel1->Color(), clBtnFace);
}

// Unlike a missing file, one that exists but can't be decoded brings neither the default nor a
// message.
TEST_F(ButtonTest, UndecodablePictureKeepsThePreviousOne) {
  CopyDefaultFiles();
  TForm1& f = Start();
  // This copy keeps its pixels even if the form's picture is replaced, so the later comparison is
  // a real one.
  const QImage before = f.Image4->Picture();
  ASSERT_FALSE(before.isNull());
  dir.Write(QStringLiteral("junk.bmp"), "this is not a picture");
  f.State().daiza_path = dir.File(QStringLiteral("junk.bmp"));
  f.BuildButton();
  EXPECT_EQ(f.Image4->Picture(), before);
  EXPECT_TRUE(messages.messages.isEmpty());
}

TEST_F(ButtonTest, SunkenRingIsDarkUpperLeftAndLightLowerRight) {
  TForm1& f = Start();
  // Starting from full transparency lets alpha 0 mean that a pixel was never painted.
  QImage img(30, 30, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  {
    // The inner block ends the canvas before the image is read.
    Canvas c(img);
    f.PaintBox1Paint(c);
  }
  // Dark pixels only in the upper left half, white ones only in the lower
  // right half.
  const QRgb dark = ColorToRgb(cl3DDkShadow) & 0xFFFFFF;
  int dark_ul = 0, dark_lr = 0, white_ul = 0, white_lr = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) {
      if (qAlpha(img.pixel(x, y)) == 0) continue;
      const QRgb p = img.pixel(x, y) & 0xFFFFFF;
      // The dividing diagonal, x + y = 29, counts as lower right: (14, 14) is upper left, (15, 14)
      // is not.
      const bool upper_left = x + y < 29;
      if (p == dark) (upper_left ? dark_ul : dark_lr)++;
      if (p == 0xFFFFFF) (upper_left ? white_ul : white_lr)++;
    }
  EXPECT_GT(dark_ul, 20);
  EXPECT_GT(white_lr, 20);
  // Up to two stray pixels are allowed for the places where the two arcs meet on the diagonal.
  EXPECT_LE(dark_lr, 2);
  EXPECT_LE(white_ul, 2);
  EXPECT_EQ(qAlpha(img.pixel(15, 15)), 0) << "the middle stays clear";
}

TEST_F(ButtonTest, DragStartsOnlyWithTheLeftButton) {
  TForm1& f = Start();
  f.show();
  // The right button goes first, while no drag is under way; after the left press IsDragging would
  // be true anyway.
  f.Image4MouseDown(TMouseButton::mbRight, ssRight, 3, 3);
  EXPECT_FALSE(f.IsDragging());
  EXPECT_FALSE(f.PopupMenu1->isVisible()) << "the pedestal opens no menu";
  f.FormMouseDown(TMouseButton::mbLeft, ssLeft, 3, 3);
  // Offscreen there is no system move: the window follows the mouse.
  EXPECT_TRUE(f.IsDragging());
}

}  // namespace
