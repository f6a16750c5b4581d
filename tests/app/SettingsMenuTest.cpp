// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include "AppFixture.h"
#include "face/TForm2.h"
#include "settings/TAboutBox.h"
#include "settings/TForm_color.h"
#include "settings/Tform_settei.h"

namespace {

// The one window of class T that exists, if any.
template <class T>
T* Existing() {
  // Hidden windows count too, since allWidgets() lists every widget alive; with none of class T
  // the result is null, which callers here dereference unchecked except where they compare it.
  for (QWidget* w : QApplication::allWidgets())
    if (auto* found = dynamic_cast<T*>(w)) return found;
  return nullptr;
}

class SettingsMenuTest : public AppFixture {
 protected:
  TForm2& StartWithClock() {
    Start();
    // The fixture keeps ownership; form1 gets only a raw pointer, and form2 is built on form1's
    // State().
    form2 = std::make_unique<TForm2>(form1->State(), clock, random, screens);
    form1->SetClockForm(form2.get());
    return *form2;
  }
  void TearDown() override {
    // Goes first, while the form1 whose state it was built on is still there.
    form2.reset();
    AppFixture::TearDown();
  }
  std::unique_ptr<TForm2> form2;
};

TEST_F(SettingsMenuTest, SettingsCommandKeepsTheButtonOnTopWhileOpenThenAppliesTheRule) {
  WriteIni("[pos]\nonfront=0\n");
  StartWithClock();
  // Both start opposite to what the open dialog must show, so the checks inside prove that the
  // command changed them.
  form1->State().showing.alarm_shown = true;
  ws::SetTopMost(form1.get(), false);
  bool seen = false;
  // Queued beforehand because mnusetteiClick() returns only after the dialog closes; this runs in
  // the dialog's own event loop, and seen proves that it ran.
  QTimer::singleShot(0, [&] {
    seen = Existing<Tform_settei>() != nullptr && Existing<TForm_color>() != nullptr;
    EXPECT_TRUE(ws::IsTopMost(form1.get()));
    EXPECT_FALSE(form1->State().showing.alarm_shown);
    EXPECT_TRUE(form2->isVisible());
    Existing<Tform_settei>()->reject();
  });
  form1->mnusetteiClick();
  EXPECT_TRUE(seen);
  EXPECT_FALSE(ws::IsTopMost(form1.get()));
  EXPECT_FALSE(form2->isVisible());
}

TEST_F(SettingsMenuTest, ABadPictureLeavesTheButtonBehindUntilTheDialogCloses) {
  StartWithClock();  // always on top by default
  QDir(dir.Dir()).mkdir(QStringLiteral("folder.bmp"));
  // A folder with a picture's name: the path exists but cannot be loaded as a bitmap.
  messages.open_answers = {dir.File(QStringLiteral("folder.bmp"))};
  bool behind = false;
  QTimer::singleShot(0, [&] {
    Existing<Tform_settei>()->Button1->click();
    // Read before reject(), as closing the dialog puts the button back on top.
    behind = !ws::IsTopMost(form1.get());
    Existing<Tform_settei>()->reject();
  });
  form1->mnusetteiClick();
  EXPECT_TRUE(behind);
  EXPECT_TRUE(ws::IsTopMost(form1.get()));
}

TEST_F(SettingsMenuTest, OkRebuildsTheButtonAtItsNewSize) {
  StartWithClock();
  QTimer::singleShot(0, [&] {
    Existing<Tform_settei>()->TrackBar2->setValue(70);
    Existing<Tform_settei>()->btn_ok->click();
  });
  form1->mnusetteiClick();
  // The window is two pixels larger than the setting: 70 gives 72, while the file keeps 70.
  EXPECT_EQ(form1->size(), QSize(72, 72));
  EXPECT_TRUE(ReadIni().contains("size=70"));
}

TEST_F(SettingsMenuTest, AboutCommandShowsTheBoxModally) {
  Start();
  QString caption;
  QTimer::singleShot(0, [&] {
    // Copied while the box is open; the click then lets mnu_aboutClick() return.
    caption = Existing<TAboutBox>()->windowTitle();
    Existing<TAboutBox>()->Button1->click();
  });
  form1->mnu_aboutClick();
  EXPECT_EQ(caption, QStringLiteral("バージョン情報"));
}

}  // namespace
