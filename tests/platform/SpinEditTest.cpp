// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QTest>
#include <QToolButton>
#include <QWidget>
#include <memory>

#include "platform/SpinEdit.h"

namespace {

// A window with a spin field of range -1..24 whose change events are
// recorded as the text seen at each event, and a second control that can
// take the focus.
class SpinEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = std::make_unique<QWidget>();
    spin = new TSpinEdit(window.get());
    spin->setGeometry(10, 10, 60, 22);
    other = new QLineEdit(window.get());
    other->setGeometry(100, 10, 60, 22);
    spin->SetRange(-1, 24);
    // Set before the handler below is installed, so this starting value never shows up in seen.
    spin->SetValue(-1);
    spin->on_change = [this] { seen << spin->Text(); };
    window->show();
    window->activateWindow();
    // Keyboard focus reaches a widget only in the active window, so without this wait the focus
    // tests could run against an editor that never received it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    spin->setFocus(Qt::OtherFocusReason);
  }

  // Replaces the whole text by typing the keys one by one.
  void TypeOver(const QString& keys) {
    // With everything selected the first accepted key replaces the old text. If no key is
    // accepted, the selection and the old text remain.
    spin->Editor()->selectAll();
    QTest::keyClicks(spin->Editor(), keys);
  }

  std::unique_ptr<QWidget> window;
  TSpinEdit* spin = nullptr;
  QLineEdit* other = nullptr;
  QStringList seen;
};

TEST_F(SpinEditTest, ValueReadsTheTextAsAnIntegerAndTheMinimumOtherwise) {
  const QString dp = QLocale().decimalPoint();
  const struct {
    QString text;
    // Reading does not clamp: 30 and -5 come back as they are although the range is -1..24. The
    // minimum stands in only for text that is no int, such as a lone sign, a fraction or
    // 99999999999, which overflows 32 bits.
    int value;
  } cases[] = {
      {"7", 7},  {"+7", 7}, {"-1", -1},           {"30", 30},          {"", -1},
      {"-", -1}, {"+", -1}, {"1" + dp + "5", -1}, {"99999999999", -1}, {"-5", -5},
  };
  for (const auto& c : cases) {
    spin->SetText(c.text);
    EXPECT_EQ(spin->Value(), c.value) << c.text.toStdString();
  }
}

TEST_F(SpinEditTest, SettingClampsReplacesTheTextAndReportsOnlyRealChanges) {
  // From the starting -1: 5 is a change, the second 5 is none, 99 clamps to 24, -7 clamps to -1,
  // and the last -1 is already there, so three events remain.
  spin->SetValue(5);
  spin->SetValue(5);
  spin->SetValue(99);
  spin->SetValue(-7);
  spin->SetValue(-1);
  EXPECT_EQ(seen, (QStringList{"5", "24", "-1"}));
  // A text that reads as the minimum is still replaced by the number.
  spin->SetText("-");
  seen.clear();
  // Value() already gives -1 for "-", so the event shows that the text decides what counts as a
  // change, not the number.
  spin->SetValue(-1);
  EXPECT_EQ(seen, (QStringList{"-1"}));
}

TEST_F(SpinEditTest, KeysAndArrowsStepByOneWithinTheRange) {
  const struct {
    QString start;
    Qt::Key key;
    QString text;
    int events;
  } cases[] = {
      {"5", Qt::Key_Up, "6", 1},     {"5", Qt::Key_Down, "4", 1}, {"24", Qt::Key_Up, "24", 0},
      {"-1", Qt::Key_Down, "-1", 0}, {"", Qt::Key_Up, "0", 1},    {"75", Qt::Key_Up, "24", 1},
      {"-", Qt::Key_Down, "-1", 1},
  };
  // A step starts from Value() and is then clamped: empty text reads as -1 and goes up to 0, 75
  // goes to 76 and back to 24, and "-" goes down to -2 and back to -1. An event follows only if
  // the text ends up different.
  for (const auto& c : cases) {
    spin->SetText(c.start);
    seen.clear();
    QTest::keyClick(spin->Editor(), c.key);
    EXPECT_EQ(spin->Text(), c.text) << c.start.toStdString();
    EXPECT_EQ(seen.size(), c.events) << c.start.toStdString();
  }
  spin->SetValue(3);
  QTest::mouseClick(spin->UpButton(), Qt::LeftButton);
  QTest::mouseClick(spin->UpButton(), Qt::LeftButton);
  QTest::mouseClick(spin->DownButton(), Qt::LeftButton);
  EXPECT_EQ(spin->Text(), "4");
  // Clicking the arrow buttons must leave the focus in the editor, since losing it would trigger
  // the clamping on exit.
  EXPECT_TRUE(spin->Editor()->hasFocus());
}

TEST_F(SpinEditTest, TypingReportsEveryTextChangeAndTakesOnlyNumberCharacters) {
  const QString dp = QLocale().decimalPoint();
  const struct {
    QString keys;
    QString text;
    QStringList events;
  } cases[] = {
      {"30", "30", {"3", "30"}},
      {"9a9", "99", {"9", "99"}},
      {"x y", "-1", {}},  // nothing typable: the selection stays
      {"+-1", "+-1", {"+", "+-", "+-1"}},
      {"1" + dp + "5", "1" + dp + "5", {"1", "1" + dp, "1" + dp + "5"}},
  };
  for (const auto& c : cases) {
    // Each row starts from "-1", the text the row without typable keys expects to find untouched.
    // Typing does not clamp, so 30 and 99 stay as typed.
    spin->SetValue(-1);
    seen.clear();
    TypeOver(c.keys);
    EXPECT_EQ(spin->Text(), c.text) << c.keys.toStdString();
    EXPECT_EQ(seen, c.events) << c.keys.toStdString();
  }
  // Editing keys work: emptying the field is one more change.
  spin->SetValue(12);
  seen.clear();
  // End drops any selection and puts the caret behind "12", so each Backspace removes one
  // character.
  QTest::keyClick(spin->Editor(), Qt::Key_End);
  QTest::keyClick(spin->Editor(), Qt::Key_Backspace);
  QTest::keyClick(spin->Editor(), Qt::Key_Backspace);
  EXPECT_EQ(seen, (QStringList{"1", ""}));
  EXPECT_EQ(spin->Value(), -1);
}

TEST_F(SpinEditTest, LosingTheFocusClampsAValueOutsideTheRange) {
  const struct {
    QString typed;
    QString after;
  } cases[] = {{"75", "24"}, {"-5", "-1"}, {"12", "12"}, {"", ""}, {"-", "-"}};
  for (const auto& c : cases) {
    spin->setFocus(Qt::OtherFocusReason);
    spin->SetText(c.typed);
    seen.clear();
    other->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(spin->Text(), c.after) << c.typed.toStdString();
    // Empty text and "-" read as -1, which is within the range, so they are left alone without an
    // event.
    EXPECT_EQ(seen.size(), c.after == c.typed ? 0 : 1) << c.typed.toStdString();
  }
  // Another window taking the keyboard for a while is no leaving.
  spin->setFocus(Qt::OtherFocusReason);
  spin->SetText("75");
  QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
  QApplication::sendEvent(spin->Editor(), &out);
  EXPECT_EQ(spin->Text(), "75");
  spin->ClampToRange();
  EXPECT_EQ(spin->Text(), "24");
}

TEST_F(SpinEditTest, ChangeHandlersThatSetTheValueRunNested) {
  // An hour field's rules: 24 becomes 0, -1 becomes 23, above 24 modulo 24.
  int depth = 0, deepest = 0;
  // Each condition reads the value afresh, so after a nested SetValue the later ones see the
  // replaced number. The nesting stops after one level because the results, 0, 23 or a remainder
  // of 0 to 23, match none of the rules.
  spin->on_change = [&] {
    ++depth;
    deepest = std::max(deepest, depth);
    seen << spin->Text();
    if (spin->Value() == 24) spin->SetValue(0);
    if (spin->Value() == -1) spin->SetValue(23);
    if (spin->Value() > 24) spin->SetValue(spin->Value() % 24);
    --depth;
  };
  spin->SetValue(23);
  seen.clear();
  QTest::keyClick(spin->Editor(), Qt::Key_Up);
  EXPECT_EQ(seen, (QStringList{"24", "0"}));
  EXPECT_EQ(spin->Text(), "0");
  // Two levels mean that SetValue calls the handler before it returns, while the outer call is
  // still running.
  EXPECT_EQ(deepest, 2);

  seen.clear();
  TypeOver("30");
  EXPECT_EQ(seen, (QStringList{"3", "30", "6"}));
  seen.clear();
  TypeOver("99");
  EXPECT_EQ(seen, (QStringList{"9", "99", "3"}));
  seen.clear();
  spin->Editor()->selectAll();
  QTest::keyClick(spin->Editor(), Qt::Key_Delete);
  // The emptied field reads as the minimum, -1, which the handler turns into 23.
  EXPECT_EQ(seen, (QStringList{"", "23"}));
  // Typing goes on after a nested replacement: the caret is at the end.
  QTest::keyClicks(spin->Editor(), "1");
  EXPECT_EQ(spin->Text(), "15");  // 231 modulo 24
}

}  // namespace
