// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <vector>

#include "TestSupport.h"
#include "platform/Color.h"
#include "settings/TAboutBox.h"
#include "support/TestScreens.h"

namespace {

// The box is centred on the monitors the toolkit reports.
const TestScreens screens;

TEST(AboutBoxTest, ShowsNameVersionAndALinkToTheHelpPage) {
  ScratchDir dir;
  TAboutBox box(dir.Dir(), screens);
  EXPECT_EQ(box.windowTitle(), QStringLiteral("バージョン情報"));
  EXPECT_EQ(box.size(), QSize(288, 175));
  // Equal minimum and maximum sizes pin the box at 288 by 175, so the user cannot resize it.
  EXPECT_EQ(box.minimumSize(), box.maximumSize());
  EXPECT_EQ(box.palette().color(QPalette::Window), QColor(236, 255, 203));
  EXPECT_EQ(box.ProductName->text(), QStringLiteral("ポコリン"));
  EXPECT_EQ(box.Version->text(), QStringLiteral("Version 1.22"));
  EXPECT_TRUE(box.Version->font().italic());
  EXPECT_EQ(box.Version->font().pixelSize(), 17);
  EXPECT_EQ(box.Comments->text(), QStringLiteral("HomePage:"));
  EXPECT_EQ(box.Button1->text(), QStringLiteral("閉じる"));
  EXPECT_EQ(box.Button1->geometry(), QRect(112, 144, 65, 25));
  EXPECT_FALSE(box.ProgramIcon->pixmap().isNull());
  // The link is a local file URL built from the folder given to the constructor. The test puts no
  // page there, so only the address is checked.
  EXPECT_EQ(box.HomePage(), QUrl::fromLocalFile(dir.File(QStringLiteral("tickwell.html"))));
  EXPECT_TRUE(box.Label2->font().underline());
  EXPECT_EQ(box.Label2->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(box.Label2->palette().color(QPalette::WindowText), ToQColor(clBlue));
}

TEST(AboutBoxTest, EachClickOpensThePageAndTheLinkStaysPurpleUntilClosed) {
  ScratchDir dir;
  std::vector<QUrl> opened;
  {
    TAboutBox box(dir.Dir(), screens);
    // The replacement must be in place before the first click, so that the clicks only record
    // their URLs here.
    box.open_document = [&opened](const QUrl& url) { opened.push_back(url); };
    box.Label2Click();
    box.Label2Click();
    // This stops the test when a click went missing, because the next line reads the second entry.
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], box.HomePage());
    EXPECT_EQ(box.Label2->palette().color(QPalette::WindowText), ToQColor(clPurple));
    box.Button1Click();
    EXPECT_EQ(box.result(), QDialog::Accepted);
  }
  // The next opening is a new box with a blue link.
  TAboutBox again(dir.Dir(), screens);
  EXPECT_EQ(again.Label2->palette().color(QPalette::WindowText), ToQColor(clBlue));
  // With no handler at all the click still does its part.
  again.open_document = nullptr;
  // Calling an empty std::function throws, so the click has to test the handler first. The colour
  // change must not depend on that test.
  again.Label2Click();
  EXPECT_EQ(again.Label2->palette().color(QPalette::WindowText), ToQColor(clPurple));
}

}  // namespace
