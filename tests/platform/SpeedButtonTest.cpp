// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <memory>

#include "platform/SpeedButton.h"

namespace {

// Two groups of two buttons in one window, and a plain button; clicks are
// recorded by the button's caption.
class SpeedButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = std::make_unique<QWidget>();
    set1 = Make("set1", 1);
    off1 = Make("off1", 1);
    set2 = Make("set2", 2);
    off2 = Make("off2", 2);
    plain = Make("plain", 0);
    window->show();
  }
  TSpeedButton* Make(const char* caption, int group) {
    auto* b = new TSpeedButton(QString::fromLatin1(caption), group, window.get());
    b->setGeometry(0, 30 * static_cast<int>(all.size()), 60, 25);
    b->on_click = [this, b] { clicks << b->text() + (b->Down() ? "+" : "-"); };
    all.push_back(b);
    return b;
  }
  QString States() const {
    QString s;
    for (const TSpeedButton* b : all) s += b->Down() ? 'D' : 'u';
    return s;
  }

  std::unique_ptr<QWidget> window;
  std::vector<TSpeedButton*> all;
  TSpeedButton *set1, *off1, *set2, *off2, *plain;
  QStringList clicks;
};

TEST_F(SpeedButtonTest, ClickPutsTheButtonDownAndTheOthersOfItsGroupUp) {
  off1->SetDown(true);
  off2->SetDown(true);
  EXPECT_EQ(States(), "uDuDu");
  EXPECT_TRUE(clicks.isEmpty());  // from code: no click event

  QTest::mouseClick(set1, Qt::LeftButton);
  EXPECT_EQ(States(), "DuuDu");
  // The button that is down stays down, and the click event still follows.
  QTest::mouseClick(set1, Qt::LeftButton);
  EXPECT_EQ(States(), "DuuDu");
  QTest::mouseClick(set2, Qt::LeftButton);
  EXPECT_EQ(States(), "DuDuu");
  EXPECT_EQ(clicks, (QStringList{"set1+", "set1+", "set2+"}));

  // Setting from code moves the group without a click.
  off1->SetDown(true);
  EXPECT_EQ(States(), "uDDuu");
  EXPECT_EQ(clicks.size(), 3);
}

TEST_F(SpeedButtonTest, AButtonOutsideAnyGroupNeverStaysDown) {
  QTest::mouseClick(plain, Qt::LeftButton);
  plain->SetDown(true);
  EXPECT_FALSE(plain->Down());
  EXPECT_EQ(clicks, (QStringList{"plain-"}));
  // Keyboard and programmatic clicks run the same event.
  off2->Click();
  EXPECT_EQ(States(), "uuuDu");
  EXPECT_EQ(clicks.last(), "off2+");
}

}  // namespace
