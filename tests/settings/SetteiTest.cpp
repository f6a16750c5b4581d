// SPDX-License-Identifier: GPL-3.0-or-later
#include <QButtonGroup>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>

#include "SettingsFixture.h"
#include "core/Settings.h"
#include "face/CountdownFace.h"
#include "face/FaceGeometry.h"
#include "platform/Canvas.h"
#include "platform/Controls.h"
#include "platform/IniFile.h"
#include "support/BmpHeader.h"
#include "support/ClockWindowProbe.h"

namespace {

using SetteiTest = SettingsFixture;

// The rectangle is in the widget's own coordinates, so a full disc starts at 0,0. A widget without
// a mask gives an empty rectangle.
QRect MaskBox(const QWidget* w) { return w->mask().boundingRect(); }

// The countdown face the clock window of the state's radius shows at its
// first frame, counting down to `target`.
QImage CountdownPicture(const SharedState& state, TDateTime now, TDateTime target) {
  // The state holds the radius, so a tokei_size of 200 makes a picture of 400 by 400 pixels.
  const int side = 2 * state.tokei_size;
  QImage img(side, side, QImage::Format_RGB32);
  // A new QImage holds undefined pixels. Filling it gives a fixed value to whatever the face
  // leaves uncovered, which the exact comparison of pictures needs.
  img.fill(Qt::white);
  Canvas canvas(img);
  FaceGeometry g;
  PrepareFaceGeometry(g, state.tokei_size, state.facepic);
  // The counter starts at 1 on each call, so the result does not depend on pictures drawn earlier.
  std::uint16_t spin = 1;
  DrawCountdownFace(canvas, state, g, target, now, spin);
  return img;
}

TEST_F(SetteiTest, OpensAsDesigned) {
  Tform_settei& d = Open();
  EXPECT_EQ(d.windowTitle(), QStringLiteral("設定"));
  EXPECT_EQ(d.size(), QSize(353, 389));
  EXPECT_EQ(d.minimumSize(), QSize(120, 60));
  EXPECT_EQ(d.maximumSize(), QSize(355, 395));
  EXPECT_EQ(d.PageControl1->count(), 3);
  EXPECT_EQ(d.PageControl1->tabText(2), QStringLiteral("カウントダウンタイマー"));
  EXPECT_EQ(d.PageControl1->currentIndex(), 0);
  EXPECT_EQ(d.TrackBar1->minimum(), 100);
  EXPECT_EQ(d.TrackBar1->maximum(), 300);
  EXPECT_EQ(d.TrackBar1->tickInterval(), 15);
  EXPECT_EQ(d.TrackBar2->minimum(), 10);
  EXPECT_EQ(d.TrackBar2->maximum(), 70);
  EXPECT_EQ(d.TrackBar2->tickInterval(), 10);
  // Label1 shows the diameter, twice the slider's value: the default radius of 200 reads 400.
  // Label_b shows the button size as it is.
  EXPECT_EQ(d.Label1->text(), QStringLiteral("400"));
  EXPECT_EQ(d.Label_b->text(), QStringLiteral("45"));
  // Creation ends with the clock window shown as the preview.
  EXPECT_TRUE(form2->isVisible());
  EXPECT_FALSE(d.ok_pressed);
  // Missing pictures leave the round previews showing their caption.
  for (TPanel* p : {d.Panel1, d.Panel2, d.Panel3}) {
    EXPECT_EQ(p->findChild<QLabel*>(QStringLiteral("caption"))->text(), QStringLiteral("(File?)"));
  }
  EXPECT_TRUE(d.Image1->Picture().isNull());
}

TEST_F(SetteiTest, ClockSizeSliderResizesAndCentresTheClockLive) {
  // This radius lies below the slider's minimum of 100, so filling the slider already changes the
  // value.
  state.tokei_size = 50;
  Tform_settei& d = Open();
  // Clamped to 100: the handler runs and stores it at once.
  EXPECT_EQ(d.TrackBar1->value(), 100);
  EXPECT_EQ(state.tokei_size, 100);
  EXPECT_EQ(d.Label1->text(), QStringLiteral("200"));
  EXPECT_EQ(form2->size(), QSize(200, 200));

  d.TrackBar1->setValue(150);
  EXPECT_EQ(state.tokei_size, 150);
  EXPECT_EQ(d.Label1->text(), QStringLiteral("300"));
  // The fixture's screen is 1024 by 768, so a window of 300 is centred at (1024 - 300) / 2 = 362
  // and (768 - 300) / 2 = 234.
  EXPECT_EQ(form2->geometry(), QRect(362, 234, 300, 300));
  // The whole disc shows at once.
  EXPECT_EQ(MaskBox(form2.get()), QRect(0, 0, 300, 300));

  d.reject();
  // Cancel brings back 50, not the clamped 100, so the backup has to be taken before the slider is
  // filled.
  EXPECT_EQ(state.tokei_size, 50);
  EXPECT_FALSE(form2->isVisible());
}

TEST_F(SetteiTest, CountdownMethodTakesTheSelectedButton) {
  struct Case {
    int in;
    int checked;  // 1..3
    int out;
  } const cases[] = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {7, 3, 3}, {0, 3, 3}};
  for (const Case& c : cases) {
    state.houhou = static_cast<std::int16_t>(c.in);
    Tform_settei& d = Open();
    QRadioButton* buttons[] = {d.rbhouhou1, d.rbhouhou2, d.rbhouhou3};
    EXPECT_TRUE(buttons[c.checked - 1]->isChecked()) << c.in;
    EXPECT_EQ(state.houhou, c.out) << c.in;
    // In the second case this button is already checked, so nothing runs and the state simply
    // stays at 2.
    d.rbhouhou2->setChecked(true);
    EXPECT_EQ(state.houhou, 2);
    // Not part of the backup: Cancel keeps it.
    d.reject();
    EXPECT_EQ(state.houhou, 2);
    // Open builds the new dialog before it lets go of the old one. Resetting here keeps two
    // dialogs from sharing the state and the clock window at the same time.
    settei.reset();
  }
}

TEST_F(SetteiTest, SettingAControlToTheValueItHoldsRunsNoHandler) {
  Tform_settei& d = Open();
  // The state is changed behind the controls, which still hold 200, 45, the third button and index
  // 0. A handler that ran by mistake would overwrite these odd values and show itself.
  state.tokei_size = 123;
  state.button_size = 11;
  state.houhou = 9;
  state.facepic = 5;
  d.TrackBar1->setValue(200);
  d.TrackBar2->setValue(45);
  d.rbhouhou3->setChecked(true);
  d.SetRadioGroup1Index(0);
  EXPECT_EQ(state.tokei_size, 123);
  EXPECT_EQ(state.button_size, 11);
  EXPECT_EQ(state.houhou, 9);
  EXPECT_EQ(state.facepic, 5);
  // A real change runs them.
  d.TrackBar2->setValue(46);
  EXPECT_EQ(state.button_size, 46);
  d.rbhouhou1->setChecked(true);
  EXPECT_EQ(state.houhou, 1);
  d.SetRadioGroup1Index(1);
  EXPECT_EQ(state.facepic, 1);
}

TEST_F(SetteiTest, DialKindSwitchesPictureButtonsAndGroupColours) {
  // The name matches the facepath set by the fixture, so choosing the picture dial finds this
  // file.
  const QString face = CopyDefault("文字盤Clock#1.bmp", QStringLiteral("face.bmp"));
  const QSize face_size = QImage(face).size();
  Tform_settei& d = Open();
  EXPECT_EQ(d.RadioGroup1Index(), 0);
  EXPECT_FALSE(d.Button4->isEnabled());
  EXPECT_TRUE(d.Button_ban->isEnabled());
  // GroupBox7 belongs to the picture dial and GroupBox3 to the drawn one. The group not in use has
  // a grey caption, and the two colours swap when the kind changes.
  EXPECT_EQ(d.GroupBox7->palette().color(QPalette::WindowText), ToQColor(clGray));
  EXPECT_EQ(d.GroupBox3->palette().color(QPalette::WindowText), ToQColor(clBlack));
  EXPECT_TRUE(form2->DialPicture().isNull());

  d.SetRadioGroup1Index(1);
  EXPECT_EQ(state.facepic, 1);
  EXPECT_TRUE(d.Button4->isEnabled());
  EXPECT_FALSE(d.Button_ban->isEnabled());
  EXPECT_FALSE(d.Button_memori->isEnabled());
  EXPECT_EQ(d.GroupBox7->palette().color(QPalette::WindowText), ToQColor(clBlack));
  EXPECT_EQ(d.GroupBox3->palette().color(QPalette::WindowText), ToQColor(clGray));
  EXPECT_EQ(form2->DialPicture().size(), face_size);
  // With the file in place no message may appear; the next test covers the missing file.
  EXPECT_TRUE(messages.messages.isEmpty());

  // Cancel puts the drawn dial back and clears the picture.
  d.reject();
  EXPECT_EQ(state.facepic, 0);
  EXPECT_TRUE(form2->DialPicture().isNull());
}

TEST_F(SetteiTest, MissingDialPictureIsReportedAsTheDialogOpens) {
  // No face.bmp is copied into the scratch folder, so the stored choice of a picture dial points
  // at nothing.
  state.facepic = 1;
  Tform_settei& d = Open();
  ASSERT_EQ(messages.messages.size(), 1);
  EXPECT_EQ(
      messages.messages[0],
      QStringLiteral("文字盤用画像ファイルface.bmpが見つかりません。\n設定しなおしてください。"));
  EXPECT_EQ(messages.message_positions.at(0), QPoint(10, 400));
  // The missing file does not switch the choice back to the drawn dial. The picture button
  // therefore stays enabled, and the user can pick another file.
  EXPECT_EQ(state.facepic, 1);
  EXPECT_EQ(d.RadioGroup1Index(), 1);
  EXPECT_TRUE(d.Button4->isEnabled());
  // The rest of the creation ran.
  EXPECT_TRUE(form2->isVisible());
}

TEST_F(SetteiTest, ColourButtonsChangeTheStateAndCancelRestoresOnlyTheBackedUpOnes) {
  // The file is written before the dialog opens, so comparing its bytes after Cancel reveals any
  // write the dialog made.
  WriteAppearance(host.IniPath(), state);
  const QByteArray before = dir.Read(QStringLiteral("tickwell.ini"));
  Tform_settei& d = Open();
  // The answer is queued on a zero timer and runs once the chooser's event loop is turning. It
  // must therefore be queued before the click, which returns only after the chooser has closed.
  AnswerChooser(3);  // 青
  d.btn_cdbkClick();
  EXPECT_EQ(state.color_cdbk, clBlue);
  AnswerChooser(14);  // 赤
  d.Button_hhClick();
  EXPECT_EQ(state.color_hh, clRed);
  // A cancelled chooser leaves the colour.
  AnswerChooser(0, false);
  d.Button_mmClick();
  EXPECT_EQ(state.color_mm, clAqua);

  d.reject();
  EXPECT_EQ(state.color_cdbk, clBlue);                          // kept in memory until the end
  EXPECT_EQ(state.color_hh, clFuchsia);                         // restored
  EXPECT_EQ(dir.Read(QStringLiteral("tickwell.ini")), before);  // nothing written
  // Rebuilding the button belongs to OK alone, so Cancel must not ask the host for it.
  EXPECT_EQ(host.calls.count(QStringLiteral("BuildButton")), 0);
}

TEST_F(SetteiTest, ButtonSizeResizesTheRoundPreviewsAndSurvivesCancel) {
  // The copy takes the name that button_path points to, so the centre preview has a picture as
  // soon as the dialog opens.
  const QString centre = CopyDefault("ボタンsozai#2.bmp", QStringLiteral("button.bmp"));
  Tform_settei& d = Open();
  EXPECT_FALSE(d.Image2->Picture().isNull());
  // Created at 45: regions of 45 and 30 on the designed panels.
  EXPECT_EQ(MaskBox(d.Panel1), QRect(0, 0, 45, 45));
  EXPECT_EQ(MaskBox(d.Panel2), QRect(0, 0, 30, 30));

  d.TrackBar2->setValue(70);
  EXPECT_EQ(state.button_size, 70);
  EXPECT_EQ(d.Label_b->text(), QStringLiteral("70"));
  EXPECT_EQ(d.Panel1->size(), QSize(70, 70));
  // The two smaller panels take two thirds of the button size, rounded down: 45 gives 30, and 70
  // gives 46.
  EXPECT_EQ(d.Panel2->size(), QSize(46, 46));
  EXPECT_EQ(d.Panel3->size(), QSize(46, 46));
  EXPECT_EQ(d.Image2->size(), QSize(46, 46));
  EXPECT_EQ(MaskBox(d.Panel1), QRect(0, 0, 70, 70));
  EXPECT_EQ(MaskBox(d.Panel3), QRect(0, 0, 46, 46));
  // Round: the corners are outside.
  EXPECT_FALSE(d.Panel1->mask().contains(QPoint(1, 1)));
  EXPECT_TRUE(d.Panel1->mask().contains(QPoint(35, 35)));

  d.reject();
  EXPECT_EQ(host.calls.count(QStringLiteral("BuildButton")), 0);
  settei.reset();
  // The new dialog fills its controls from the shared state. Cancel left button_size at 70 there,
  // so the slider, label and panels start from that value.
  Tform_settei& again = Open();
  EXPECT_EQ(again.TrackBar2->value(), 70);
  EXPECT_EQ(again.Label_b->text(), QStringLiteral("70"));
  EXPECT_EQ(again.Panel1->size(), QSize(70, 70));
}

TEST_F(SetteiTest, PagesDriveTheCountdownPreviewAndTheClockWindow) {
  Tform_settei& d = Open();
  d.PageControl1->setCurrentIndex(2);
  EXPECT_TRUE(state.showing.countdown_preview);
  EXPECT_TRUE(form2->isVisible());
  // Shown anew: the countdown face counts down from its sample time.
  RedrawTick(*form2).stop();
  // The opening needs the event loop to run, so the test waits for the full disc before it
  // compares pictures.
  ASSERT_TRUE(AwaitFullDisc(*form2, state.tokei_size));
  form2->Timer1Timer();
  // The sample time is 3 hours, 45 minutes and 50 seconds ahead, 13550 seconds in all. From the
  // fixture's 10:00:00 the countdown runs to 13:45:50.
  EXPECT_EQ(ShownPicture(*form2),
            CountdownPicture(state, clock.Now(), AddSeconds(TimeOfDay(clock.Now()), 3 * 3600 + 45 * 60 + 50)));
  d.PageControl1->setCurrentIndex(0);
  EXPECT_FALSE(state.showing.countdown_preview);
  EXPECT_TRUE(form2->isVisible());
  // The middle page hides the clock window, while the first page shows it with its normal face.
  // The preview flag is set on the last page only.
  d.PageControl1->setCurrentIndex(1);
  EXPECT_FALSE(form2->isVisible());
  d.PageControl1->setCurrentIndex(2);
  EXPECT_TRUE(state.showing.countdown_preview);
  // Cancelling from the countdown page must clear the flag as well, or the clock window would keep
  // its preview state after the dialog is gone.
  d.reject();
  EXPECT_FALSE(state.showing.countdown_preview);
  EXPECT_FALSE(form2->isVisible());
}

TEST_F(SetteiTest, OkWritesEveryAppearanceKeyAndRebuildsTheButton) {
  // The file already holds a key the dialog does not own, top, which must survive. It also holds
  // an old spelling of hh, which must be replaced.
  dir.Write(QStringLiteral("tickwell.ini"), "[pos]\ntop=5\n[color]\nhh=clred\n");
  state.color_hh = clRed;
  state.color_jiku = RGBColor(1, 2, 3);
  Tform_settei& d = Open();
  d.TrackBar1->setValue(150);
  d.TrackBar2->setValue(20);
  d.rbhouhou1->setChecked(true);
  d.btn_ok->click();
  EXPECT_TRUE(d.ok_pressed);
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_FALSE(form2->isVisible());
  EXPECT_EQ(host.calls.count(QStringLiteral("BuildButton")), 1);
  EXPECT_EQ(host.calls.count(QStringLiteral("DrawTimerMarks")), 1);
  EXPECT_EQ(state.tokei_size, 150);  // no restore after OK

  // The file is opened after OK, so the reads see what the dialog wrote.
  const IniFile ini(host.IniPath());
  auto read = [&ini](const char* section, const char* key) {
    // The default marks an absent key, so a missing entry cannot pass for an empty value.
    return ini.ReadString(QString::fromLatin1(section), QString::fromLatin1(key),
                          QStringLiteral("<none>"));
  };
  EXPECT_EQ(read("tokei", "size"), QStringLiteral("150"));
  EXPECT_EQ(read("tokei", "houhou"), QStringLiteral("1"));
  EXPECT_EQ(read("pos", "size"), QStringLiteral("20"));
  EXPECT_EQ(read("pos", "top"), QStringLiteral("5"));
  EXPECT_EQ(read("color", "hh"), QStringLiteral("clRed"));
  // A colour without a name is written in hex with red in the lowest byte, so red 1, green 2 and
  // blue 3 become 00030201.
  EXPECT_EQ(read("color", "jiku"), QStringLiteral("$00030201"));
  for (const char* key : {"hh", "mm", "ss", "jiku", "ban", "waku_in", "waku_out", "memori", "tmark",
                          "cdhh", "cdmm", "cdss", "cdbk", "cdsp"}) {
    EXPECT_NE(read("color", key), QStringLiteral("<none>")) << key;
  }
  EXPECT_EQ(read("bitmap", "daiza"), state.daiza_path);
  EXPECT_EQ(read("bitmap", "facepic"), QStringLiteral("0"));
  EXPECT_EQ(read("bitmap", "facepath"), state.facepath);

  // What was written reads back as the state.
  SharedState back;
  ButtonPlacement placement;
  LoadSettings(host.IniPath(), dir.Dir(), back, placement);
  EXPECT_EQ(back.tokei_size, 150);
  EXPECT_EQ(back.button_size, 20);
  EXPECT_EQ(back.color_jiku, RGBColor(1, 2, 3));
}

TEST_F(SetteiTest, PictureRowsLoadTheChosenFileAndRestoreTheZOrder) {
  const QString centre = CopyDefault("ボタンsozai#2.bmp", QStringLiteral("other.bmp"));
  Tform_settei& d = Open();
  // This drops the calls made while the dialog opened, so the list below holds those of the button
  // click alone.
  host.topmost_calls.clear();
  // The recorded file dialog takes its answer from this list, so the answer must be there before
  // the click.
  messages.open_answers = {centre};
  d.Button2Click();
  ASSERT_EQ(messages.open_requests.size(), 1);
  EXPECT_EQ(messages.open_requests[0].title, QStringLiteral("画像ファイルの指定"));
  EXPECT_EQ(messages.open_requests[0].filter, QStringLiteral("ビットマップ (*.bmp)"));
  // The folder of the path in the field.
  EXPECT_EQ(QDir(messages.open_requests[0].start_dir), QDir(dir.Dir()));
  EXPECT_EQ(d.Edit2->text(), centre);
  // The cursor stands one place before the end of the path, hence the size less one.
  EXPECT_EQ(d.Edit2->cursorPosition(), centre.size() - 1);
  EXPECT_FALSE(d.Image2->Picture().isNull());
  // The button gives up its topmost place before the file dialog opens and takes it back
  // afterwards, so the order of the two calls matters.
  EXPECT_EQ(host.topmost_calls, std::vector<bool>({false, true}));
  EXPECT_TRUE(errors.empty());
  // The shared paths change only on OK.
  EXPECT_EQ(state.button_path, dir.File(QStringLiteral("button.bmp")));

  // A folder that does not exist: the dialog starts in the program's folder.
  d.Edit3->setText(QStringLiteral("/nowhere/at/all/x.bmp"));
  messages.open_answers = {centre};
  d.Button3Click();
  EXPECT_EQ(messages.open_requests[1].start_dir, dir.Dir());

  // The T mark colour draws the mark on the centre preview.
  const QImage plain = d.Image2->Picture();
  AnswerChooser(14);  // 赤
  d.Button_tmarkClick();
  EXPECT_EQ(state.color_tmark, clRed);
  EXPECT_EQ(d.Image2->Picture().format(), QImage::Format_RGB32);
  // Both pictures have the same format here, so the difference must lie in the pixels, that is, in
  // the mark.
  EXPECT_NE(d.Image2->Picture(), plain.convertToFormat(QImage::Format_RGB32));
}

TEST_F(SetteiTest, BadPictureFilesGoToTheErrorHookAndLeaveTheButtonBehind) {
  // A folder with a picture's name exists but cannot be read as a file, which a mere check for
  // existence would miss.
  QDir(dir.Dir()).mkdir(QStringLiteral("folder.bmp"));
  dir.Write(QStringLiteral("empty.bmp"), QByteArray());
  // At 24 bits a pixel this header claims about 30 GB of pixels, while the file is 70 bytes long.
  dir.Write(QStringLiteral("huge.bmp"), BmpHeader(100000, 100000));
  dir.Write(QStringLiteral("text.bmp"), QByteArray("not a picture at all"));
  {
    // This is a real PNG under a .bmp name. It is expected to load, so the content decides and not
    // the extension.
    QImage png(8, 8, QImage::Format_RGB32);
    png.fill(Qt::red);
    png.save(dir.File(QStringLiteral("png.bmp")), "PNG");
  }
  struct Case {
    const char* name;
    bool loads;
  } const cases[] = {{"folder.bmp", false}, {"empty.bmp", false},   {"huge.bmp", false},
                     {"text.bmp", false},   {"missing.bmp", false}, {"png.bmp", true}};
  for (const Case& c : cases) {
    Tform_settei& d = Open();
    errors.clear();
    host.topmost_calls.clear();
    messages.open_answers = {dir.File(QString::fromLatin1(c.name))};
    // A failed load must leave exactly one entry in errors, which the fixture's hook fills, and a
    // good load must leave none.
    Guard([&d] { d.Button1Click(); });
    EXPECT_EQ(errors.size(), c.loads ? 0u : 1u) << c.name;
    EXPECT_EQ(d.Image1->Picture().isNull(), !c.loads) << c.name;
    // A failure ends the handler before the z-order is put back.
    EXPECT_EQ(host.topmost_calls,
              c.loads ? std::vector<bool>({false, true}) : std::vector<bool>({false}))
        << c.name;

    // The dial picture fails the same way and keeps the dial cleared.
    errors.clear();
    messages.open_answers = {dir.File(QString::fromLatin1(c.name))};
    // The handler is called directly, because the button itself is disabled while the drawn dial
    // is chosen.
    Guard([&d] { d.Button4Click(); });
    EXPECT_EQ(errors.size(), c.loads ? 0u : 1u) << c.name;
    EXPECT_EQ(form2->DialPicture().isNull(), !c.loads) << c.name;
    d.reject();
    // The clock window outlives each round, since Open builds it once; only the dialog is replaced
    // for the next file.
    settei.reset();
  }
}

TEST_F(SetteiTest, UnreadablePicturesAtCreationLeaveEmptyPreviewsAndTheDialogWorks) {
  // Each of the four paths fails in its own way or place: folders for daiza and face, an oversized
  // header for button and an empty file for alarm.
  QDir(dir.Dir()).mkdir(QStringLiteral("daiza.bmp"));
  dir.Write(QStringLiteral("button.bmp"), BmpHeader(100000, 100000));
  dir.Write(QStringLiteral("alarm.bmp"), QByteArray());
  QDir(dir.Dir()).mkdir(QStringLiteral("face.bmp"));
  state.facepic = 1;
  // The default is the third method, so a checked second button shows that the radio buttons were
  // filled after the failures.
  state.houhou = 2;
  Tform_settei& d = Open();
  EXPECT_EQ(errors.size(), 4u);  // three previews and the dial picture
  EXPECT_TRUE(d.Image1->Picture().isNull());
  EXPECT_TRUE(d.Image2->Picture().isNull());
  EXPECT_TRUE(d.Image3->Picture().isNull());
  // The creation went on to its end.
  EXPECT_TRUE(d.rbhouhou2->isChecked());
  EXPECT_TRUE(form2->isVisible());
  // And closing does not stop at the unreadable dial picture either.
  d.PageControl1->setCurrentIndex(2);
  d.reject();
  EXPECT_FALSE(state.showing.countdown_preview);
}

}  // namespace
