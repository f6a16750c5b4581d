// SPDX-License-Identifier: GPL-3.0-or-later
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <stdexcept>

#include "AlarmsFixture.h"
#include "alarms/Tform_aop.h"
#include "core/Settings.h"
#include "platform/Canvas.h"
#include "platform/SpinEdit.h"

namespace {

// Exercises the options dialog of a single alarm slot: its rolling animation, painted frame,
// controls, sound preview and saving. Make builds the dialog over the shared state; Open picks the
// slot, shows the dialog and waits for the unrolling to end, after which a test works the controls
// and closes it. One dialog object is shown again for different slots, so each showing must refill
// the controls from the state. OK copies them to the slot and to its section of the settings file,
// while the other ways out leave both alone.
class TformAopTest : public AlarmsFixture {
 protected:
  // Each slot gets its own path and ring time (slot 3: 3.wav and 13), so reading or writing the
  // wrong slot shows up. The sound files themselves are not created; tests that need one write it.
  void SetUp() override {
    for (int i = 0; i <= 6; ++i) {
      Talarm& a = state.alarms[static_cast<std::size_t>(i)];
      a.wavepath = dir.File(QStringLiteral("%1.wav").arg(i));
      a.times = 10 + i;
    }
  }
  // Builds the dialog without showing it. With real_player the fixture records no fake, so
  // Player() must not be used and the dialog's own mp() serves instead.
  Tform_aop& Make(bool real_player = false) {
    aop = std::make_unique<Tform_aop>(state, MakeServices(real_player), host);
    return *aop;
  }
  // Shows the dialog for a slot at (x, y) and waits for it to unroll.
  void Open(int slot, int x = 100, int y = 500) {
    // The slot must be set before show, which fills the controls from it and chooses the direction
    // of the unrolling.
    aop->slot = slot;
    aop->move(x, y);
    aop->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return aop->height() == Tform_aop::kFullHeight; }));
  }
  // The first fake the fixture handed out; valid once a dialog made with the default player has
  // asked for its player.
  FakeMediaPlayer& Player() { return *players.front(); }

  std::unique_ptr<Tform_aop> aop;
};

// The height grows from 10 to 240 by 2 a step, which makes (240 - 10) / 2 = 115 steps. Upwards,
// the bottom edge stays at 510 while the top climbs: 498 + 12 at the first step, 270 + 240 at the
// last.
TEST_F(TformAopTest, UnrollsDownwardsForSlots1To4AndUpwardsFor0_5_6AndRollsUpOnClose) {
  Make();
  for (const int slot : {1, 2, 3, 4, 0, 5, 6}) {
    const bool up = slot == 0 || slot >= 5;
    Open(slot);
    // A reference to the dialog's own list, so the checks after reject see the steps of the
    // closing roll. Its size is 115 again, not 230, because each roll starts the list afresh.
    const auto& steps = aop->roll_steps;
    ASSERT_EQ(steps.size(), 115u) << slot;
    EXPECT_EQ(steps.front(), up ? QRect(100, 498, 330, 12) : QRect(100, 500, 330, 12)) << slot;
    EXPECT_EQ(steps.back(), up ? QRect(100, 270, 330, 240) : QRect(100, 500, 330, 240)) << slot;
    aop->reject();
    EXPECT_FALSE(aop->isVisible());
    ASSERT_EQ(steps.size(), 115u) << slot;
    // Both directions end at the position the dialog was opened at, so an upward one has moved its
    // top back down from 270 to 500.
    EXPECT_EQ(steps.back(), QRect(100, 500, 330, 10)) << slot;
  }
}

TEST_F(TformAopTest, FrameIsARectangleInsideTheEdgeAndARaisedOuterEdge) {
  Make();
  QImage picture(330, 240, QImage::Format_RGB32);
  picture.fill(Qt::white);
  {
    Canvas canvas(picture);
    aop->FormPaint(canvas);
  }
  const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255);
  const QRgb light = ColorToRgb(cl3DLight);
  // The black rectangle lies 5 pixels in, with corners at (5, 5) and (325, 235). The raised edge
  // is black along the bottom and right (y 239, x 329), with the light line one pixel inside (y
  // 238, x 328) and along x 1 and y 1. The outermost top and left pixels and the interior keep the
  // white they were filled with.
  const struct {
    int x, y;
    QRgb rgb;
  } probes[] = {
      {5, 5, black},     {5, 235, black},   {325, 235, black}, {325, 5, black}, {160, 5, black},
      {0, 239, black},   {329, 239, black}, {329, 1, black},   {0, 238, light}, {328, 100, light},
      {100, 1, light},   {1, 100, light},   {0, 0, white},     {0, 100, white}, {100, 0, white},
      {160, 120, white}, {6, 6, white},
  };
  for (const auto& p : probes)
    EXPECT_EQ(picture.pixel(p.x, p.y) & 0xFFFFFF, p.rgb & 0xFFFFFF) << p.x << "," << p.y;
}

TEST_F(TformAopTest, ShowingFillsEveryControlFromTheSlot) {
  Talarm& a = state.alarms[3];
  a.sound = false;
  a.wavepath = QStringLiteral("/very/long/path/") + QString(200, QLatin1Char('x')) + ".wav";
  a.limit = false;
  a.times = 42;
  a.one = false;
  a.showclock = false;
  Make();
  Open(3);
  EXPECT_FALSE(aop->CheckBox1->isChecked());
  EXPECT_EQ(aop->Edit1->text(), a.wavepath);
  // The caret is put one character before the end, which scrolls a long path so that the file name
  // is in view rather than the leading folders.
  EXPECT_EQ(aop->Edit1->cursorPosition(), a.wavepath.size() - 1);
  EXPECT_TRUE(aop->Edit1->isReadOnly());
  EXPECT_EQ(aop->SpinEdit3->Text(), "42");
  EXPECT_FALSE(aop->CheckBox2->isChecked());
  EXPECT_TRUE(aop->CheckBox2->isVisible());
  EXPECT_FALSE(aop->CheckBox3->isChecked());
  // limit false: the seconds are off from the first showing on.
  EXPECT_FALSE(aop->CheckBox4->isChecked());
  EXPECT_FALSE(aop->SpinEdit3->isEnabled());
  EXPECT_FALSE(aop->Label4->isEnabled());
  // The click aims at the tick box itself: QTest clicks a widget's middle by default, which can
  // miss a check box whose text is shorter than the widget.
  QTest::mouseClick(aop->CheckBox4, Qt::LeftButton, {}, QPoint(6, 10));
  EXPECT_TRUE(aop->CheckBox4->isChecked());
  EXPECT_TRUE(aop->SpinEdit3->isEnabled());
  EXPECT_TRUE(aop->Label4->isEnabled());
  aop->reject();
}

TEST_F(TformAopTest, OkStoresTheSlotInMemoryAndInItsSectionInOrder) {
  Make();
  const struct {
    int slot;
    const char* section;
  } cases[] = {{1, "timer"}, {2, "timer2"}, {0, "timer0"}, {6, "timer6"}};
  for (const auto& c : cases) {
    // With the old file gone, the whole text can be compared, which also shows that OK writes the
    // edited slot's section and no other.
    QFile::remove(host.IniPath());
    Open(c.slot);
    aop->CheckBox1->setChecked(false);
    aop->CheckBox4->click();
    aop->SpinEdit3->SetValue(30);
    aop->CheckBox3->setChecked(false);
    if (c.slot != 0) aop->CheckBox2->click();  // for slot 0 it is hidden and stays ticked
    aop->BitBtn1->click();
    EXPECT_FALSE(aop->isVisible());
    const Talarm& a = state.alarms[static_cast<std::size_t>(c.slot)];
    EXPECT_FALSE(a.sound);
    EXPECT_TRUE(a.limit);
    EXPECT_EQ(a.times, 30);
    EXPECT_FALSE(a.showclock);
    EXPECT_EQ(a.one, c.slot == 0);
    // Slot 1's section has no number, while slot 0 has its own "timer0". The hidden ring-once box
    // of slot 0 is written as one=1; for the others the click has unticked it.
    const QString expected =
        QStringLiteral(
            "[%1]\none=%2\nsound=0\nwavepath=%3\nlimit=1\ntimes=30\n"
            "showclock=0\n")
            .arg(QLatin1String(c.section), c.slot == 0 ? "1" : "0", a.wavepath);
    EXPECT_EQ(QString::fromUtf8(ReadIni()), expected) << c.section;
  }
}

TEST_F(TformAopTest, SlotZeroHidesRingOnceAndStoresItTicked) {
  // Stored as false on purpose: showing slot 0 ticks the hidden box whatever the state says, so OK
  // without any edit turns the value to true.
  state.alarms[0].one = false;
  Make();
  Open(0);
  EXPECT_TRUE(aop->CheckBox2->isHidden());
  EXPECT_TRUE(aop->CheckBox2->isChecked());
  aop->BitBtn1->click();
  EXPECT_TRUE(state.alarms[0].one);
}

TEST_F(TformAopTest, CancelAfterChangingEverythingStoresNothing) {
  const Talarm before = state.alarms[2];
  messages.open_answers << dir.File("other.mid");
  Make();
  Open(2);
  aop->CheckBox1->click();
  aop->Button1->click();
  aop->CheckBox4->click();
  aop->SpinEdit3->SetValue(59);
  aop->CheckBox3->click();
  aop->CheckBox2->click();
  // Confirms that the new path did reach the field, so the later comparison shows Cancel
  // discarding a real change.
  EXPECT_EQ(aop->Edit1->text(), dir.File("other.mid"));
  QTest::keyClick(aop.get(), Qt::Key_Escape);
  EXPECT_FALSE(aop->isVisible());
  const Talarm& a = state.alarms[2];
  EXPECT_EQ(a.sound, before.sound);
  EXPECT_EQ(a.wavepath, before.wavepath);
  EXPECT_EQ(a.limit, before.limit);
  EXPECT_EQ(a.times, before.times);
  EXPECT_EQ(a.one, before.one);
  EXPECT_EQ(a.showclock, before.showclock);
  EXPECT_FALSE(QFile::exists(host.IniPath()));
}

TEST_F(TformAopTest, SecondsAreClampedOrReadAsOneWhenOkIsPressedInTheField) {
  Make();
  // The seconds field is enabled only while the limit is on, and a disabled field would take no
  // keys.
  state.alarms[1].limit = true;
  const struct {
    QString typed;
    int stored;
  } cases[] = {{"75", 60}, {"0", 1}, {"", 1}, {"-", 1}, {"+", 1}, {"45", 45}};
  // Values are held to 1 to 60: 75 becomes 60 and 0 becomes 1. An empty field or a lone sign has
  // no number and counts as 1 instead of keeping the old seconds.
  for (const auto& c : cases) {
    Open(1);
    aop->SpinEdit3->setFocus();
    aop->SpinEdit3->Editor()->selectAll();
    QTest::keyClicks(aop->SpinEdit3->Editor(), c.typed);
    if (c.typed.isEmpty()) QTest::keyClick(aop->SpinEdit3->Editor(), Qt::Key_Delete);
    // Enter in the field presses the default button, OK.
    QTest::keyClick(aop->SpinEdit3->Editor(), Qt::Key_Return);
    EXPECT_FALSE(aop->isVisible()) << c.typed.toStdString();
    EXPECT_EQ(state.alarms[1].times, c.stored) << c.typed.toStdString();
  }
}

TEST_F(TformAopTest, ChangeStartsInThePathsFolderOrTheProgramsAndKeepsTheOldPathOnCancel) {
  Make();
  QDir(dir.Dir()).mkdir("sounds");
  // The folder of the present path is used if it exists. A vanished folder, a bare file name and
  // an empty path fall back to the program's folder.
  const struct {
    QString path;
    QString start;
  } cases[] = {
      {dir.File("sounds/a.wav"), dir.File("sounds/")},
      {dir.File("gone/a.wav"), dir.Dir()},
      {QStringLiteral("a.wav"), dir.Dir()},
      {QString(), dir.Dir()},
  };
  for (const auto& c : cases) {
    state.alarms[1].wavepath = c.path;
    Open(1);
    messages.open_requests.clear();
    aop->Button1->click();  // cancelled: no answer scripted
    ASSERT_EQ(messages.open_requests.size(), 1);
    const OpenFileRequest& r = messages.open_requests.front();
    // Compared as QDir, so a trailing slash makes no difference.
    EXPECT_EQ(QDir(r.start_dir), QDir(c.start)) << c.path.toStdString();
    EXPECT_EQ(r.filter, "wave,MIDIファイル (*.wav *.wave *.mid)");
    EXPECT_EQ(r.default_suffix, "wav");
    EXPECT_EQ(aop->Edit1->text(), c.path);
    aop->reject();
  }
  messages.open_answers << dir.File("sounds/new.wav");
  Open(1);
  aop->Button1->click();
  EXPECT_EQ(aop->Edit1->text(), dir.File("sounds/new.wav"));
  EXPECT_EQ(aop->Edit1->cursorPosition(), aop->Edit1->text().size() - 1);
  aop->reject();
}

TEST_F(TformAopTest, ListenPlaysOnItsOwnPlayerAndClosingStopsIt) {
  // The content need not be playable, as the fake does not judge it; the file only has to exist to
  // pass the dialog's own check.
  dir.Write("1.wav", "RIFF");
  Make();
  Open(1);
  // Stop with nothing playing does nothing.
  aop->Button3->click();
  EXPECT_EQ(Player().stops, 0);
  aop->Button2->click();
  EXPECT_TRUE(Player().playing);
  EXPECT_EQ(Player().file, dir.File("1.wav"));
  aop->Button2->click();  // again: opened and started again
  // The second press opens the file anew instead of resuming, so a changed path or a finished
  // sound would also start from the beginning.
  EXPECT_EQ(Player().opens, 2);
  EXPECT_TRUE(Player().playing);
  aop->Button3->click();
  EXPECT_FALSE(Player().playing);
  EXPECT_FALSE(Player().open);

  aop->Button2->click();
  aop->reject();
  EXPECT_FALSE(Player().playing);
  EXPECT_FALSE(Player().open);

  // A missing file: a message and nothing played.
  state.alarms[1].wavepath = dir.File("missing.wav");
  Open(1);
  const int opens = Player().opens;
  aop->Button2->click();
  EXPECT_EQ(messages.errors, QStringList{"ファイルが見つかりません"});
  // The missing file is caught before the player is asked to open anything, which is why the count
  // stays as it was.
  EXPECT_EQ(Player().opens, opens);
  aop->reject();
}

TEST_F(TformAopTest, BadSoundFilesGiveAMessageAndTheDialogStaysUsable) {
  QDir(dir.Dir()).mkdir("folder.wav");
  dir.Write("empty.wav", "");
  QByteArray noise(4096, '\0');
  // A fixed formula gives the same bytes in every run. The first is 13, so the file does not begin
  // with the R of a RIFF header.
  for (int i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 7919 + 13) % 251);
  dir.Write("noise.wav", noise);
  const QString long_path = dir.Dir() + QString(2 * 1024 * 1024, QLatin1Char('a')) + ".wav";
  const struct {
    QString path;
    const char* error;
  } cases[] = {
      {dir.File("folder.wav"), "ファイルが見つかりません"},
      {dir.File("empty.wav"), "再生エラー"},
      {dir.File("noise.wav"), "再生エラー"},
      {long_path, "ファイルが見つかりません"},
  };
  Make(/*real_player=*/true);
  // A path that is no regular file is reported as not found, while an existing file that the media
  // system rejects gives the playback error. After either, Stop and OK must still work.
  for (const auto& c : cases) {
    state.alarms[4].wavepath = c.path;
    messages.errors.clear();
    Open(4);
    // QLineEdit holds 32767 characters by default, far fewer than the 2 MiB path, so the field is
    // checked as a tail of the path, leaving out its first character.
    EXPECT_TRUE(c.path.endsWith(aop->Edit1->text().mid(1)));
    aop->Button2->click();
    EXPECT_EQ(messages.errors, QStringList{QString::fromUtf8(c.error)}) << c.error;
    EXPECT_FALSE(aop->mp().IsPlaying());
    aop->Button3->click();
    aop->BitBtn1->click();
    EXPECT_FALSE(aop->isVisible());
    // OK keeps the slot's full path even where the field shows a shortened one.
    EXPECT_EQ(state.alarms[4].wavepath, c.path);
  }
}

TEST_F(TformAopTest, AfterTheFirstCreationTheHookReportsEveryErrorToTheEnd) {
  DeliverException(std::make_exception_ptr(std::runtime_error("before")));
  EXPECT_TRUE(messages.errors.isEmpty());
  Make();
  // Destroying the dialog must not end the reporting: the first creation switches it on, and it
  // then outlasts the dialog. An ordinary exception gives the unknown-error text, a MediaError the
  // playback one.
  aop.reset();
  DeliverException(std::make_exception_ptr(std::runtime_error("after")));
  DeliverException(std::make_exception_ptr(MediaError("device")));
  EXPECT_EQ(messages.errors, (QStringList{"不明なエラー", "再生エラー"}));
}

// OK sets the slot's options for this run whatever the file does; when it
// cannot be written, the box says that they are set but not saved.
TEST_F(TformAopTest, AFileThatCannotBeWrittenStillSetsTheOptionsAndTheBoxSaysTheyAreNotSaved) {
  QDir(dir.Dir()).mkdir("tickwell.ini");  // a folder where the file should be
  Make();
  Open(1);
  aop->CheckBox1->setChecked(false);
  aop->BitBtn1->click();
  EXPECT_EQ(messages.errors,
            QStringList{QStringLiteral("オプションは設定しましたが、設定ファイルに保存できませんでした。\n") +
                        dir.File("tickwell.ini") + " に書き込めません"});
  EXPECT_FALSE(aop->isVisible());
  EXPECT_FALSE(state.alarms[1].sound);
}

// A sound file whose path the settings file cannot hold as it is (a line
// break, a character its encoding lacks, more than the 2047 bytes a read
// gives back) is refused when it is chosen: a box says why, and the dialog
// keeps the sound it had, also after OK. A path of exactly 2047 bytes is
// taken.
TEST_F(TformAopTest, ASoundPathTheFileCannotHoldIsRefusedWhenChosen) {
  const QString refused = QStringLiteral("このファイルは選べません（前のファイルのままです）。\n");
  const QString dir_path = dir.Dir();
  // Builds a path of an exact UTF-8 length, 4 being the bytes of ".wav". With a 20-byte folder,
  // 2047 needs 2047 - 20 - 4 = 2023 letters, each one byte long.
  const auto of_bytes = [&](int bytes) {
    const int name = bytes - static_cast<int>(dir_path.toUtf8().size()) - 4;
    return dir_path + QString(name, QLatin1Char('a')) + ".wav";
  };
  const struct {
    const char* name;
    QString path;
    QByteArray ini;  // the settings file as it is
    const char* why;  // nothing: taken
  } cases[] = {
      {"a line break", dir.File("two\nlines.wav"), {},
       "ファイルのパスに改行が含まれているため、設定ファイルに保存できません。"},
      {"a carriage return", dir.File("ret\r.wav"), {},
       "ファイルのパスに改行が含まれているため、設定ファイルに保存できません。"},
      {"4000 characters", dir_path + QString(4000, QLatin1Char('x')) + ".wav", {},
       "ファイルのパスが長すぎるため、設定ファイルに保存できません（保存できるのは 2047 "
       "バイトまでです）。"},
      {"2048 bytes", of_bytes(2048), {},
       "ファイルのパスが長すぎるため、設定ファイルに保存できません（保存できるのは 2047 "
       "バイトまでです）。"},
      {"a character a file from Windows cannot hold", dir.File("café.wav"),
       "[timer]\r\nwavepath=" + QByteArray("\x89\xb9.wav") + "\r\n",  // 音.wav in CP932
       "ファイルのパスに設定ファイルの文字コードで書けない文字が含まれているため、"
       "設定ファイルに保存できません。"},
      {"2047 bytes", of_bytes(2047), {}, nullptr},
      {"Japanese in a UTF-8 file", dir.File("目覚まし.wav"), {}, nullptr},
  };
  Make();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(host.IniPath());
    // An existing file decides the encoding a path has to fit. The CP932 one cannot take the é,
    // whereas with no file yet the Japanese name is accepted and written as UTF-8.
    if (!c.ini.isEmpty()) dir.Write("tickwell.ini", c.ini);
    const QString before = dir.File("before.wav");
    state.alarms[2].wavepath = before;
    messages.errors.clear();
    // Assigned rather than appended, so an answer left from an earlier round cannot be handed out
    // in this one.
    messages.open_answers = {c.path};
    Open(2);
    aop->Button1->click();
    aop->BitBtn1->click();
    if (c.why) {
      EXPECT_EQ(messages.errors, QStringList{refused + QString::fromUtf8(c.why)});
      EXPECT_EQ(state.alarms[2].wavepath, before);
    } else {
      EXPECT_TRUE(messages.errors.isEmpty());
      EXPECT_EQ(state.alarms[2].wavepath, c.path);
      // A fresh state proves that the path survives the trip through the file, which matters most
      // at exactly 2047 bytes, where one byte more would be cut on reading.
      SharedState saved;
      ButtonPlacement placement;
      LoadSettings(host.IniPath(), dir.Dir(), saved, placement);
      EXPECT_EQ(saved.alarms[2].wavepath, c.path) << "read back as chosen";
    }
  }
}

}  // namespace
