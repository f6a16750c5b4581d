// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QRect>
#include <memory>
#include <vector>

#include "core/Services.h"

class ButtonHost;
class Canvas;
class MediaPlayer;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TSpinEdit;
struct SharedState;

// The options of one alarm slot (sound and its file, automatic stop, the
// clock at the alarm time, ring once), as a borderless white drop-down that
// unrolls from 10 to 240 pixels under or above the button that opened it and
// rolls up again when it closes. OK stores the slot's options in the shared
// state and in the settings file at once.
//
// Opening: set `slot`, then move() the dialog to its place (the top-left of
// its first, 10-pixel-high showing), then exec(). For slots 1..4 it grows
// downwards from there; for 0, 5 and 6 upwards, its lower edge fixed. The
// same instance may be shown again for another slot of the same kind.
//
// Constructing it turns on the program's error hook's "不明なエラー" for
// errors of any other kind than the known ones, for the rest of the run.
class Tform_aop : public QDialog {
  Q_OBJECT

 public:
  // state: the shared state whose alarms[slot] it edits; services: the
  // message boxes, the file dialog and a player of its own for "試聴";
  // host: the executable's directory and the settings file's path.
  // All three must outlive the dialog (the messages also the run).
  Tform_aop(SharedState& state, const Services& services, const ButtonHost& host,
            QWidget* parent = nullptr);
  ~Tform_aop() override;

  // The slot being edited, 0..6; set by the opener before each showing.
  int slot = 1;

  // Handlers, named after the controls.
  void FormCreate();
  void FormShow();
  // Grows the dialog from 10 to 240 pixels high, 2 pixels a step.
  void Unroll();
  // The frame: a rectangle 5 pixels inside the edge and a raised outer edge.
  void FormPaint(Canvas& canvas);
  void CheckBox4Click();
  void Button1Click();
  void Button2Click();
  void Button3Click();
  void BitBtn1Click();
  void BitBtn2Click();
  // Rolls the dialog up to 10 pixels and stops the test sound.
  void FormCloseQuery();

  // Controls.
  QGroupBox* GroupBox1 = nullptr;
  QCheckBox* CheckBox1 = nullptr;  // sound
  QLabel* Label3 = nullptr;
  QLineEdit* Edit1 = nullptr;  // wavepath, read-only: shows SoundPath()
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
  QPushButton* Button3 = nullptr;
  QCheckBox* CheckBox4 = nullptr;  // limit
  TSpinEdit* SpinEdit3 = nullptr;  // times, seconds 1..60
  QLabel* Label4 = nullptr;
  QCheckBox* CheckBox3 = nullptr;  // showclock
  QCheckBox* CheckBox2 = nullptr;  // one
  QPushButton* BitBtn1 = nullptr;  // OK
  QPushButton* BitBtn2 = nullptr;  // Cancel
  MediaPlayer& mp() { return *mp_; }
  // The sound file's full path that Edit1 shows and OK stores.
  const QString& SoundPath() const { return sound_path_; }
  // Edit1 shows at most this many characters of the path's end.
  static constexpr int kShownPathChars = 4096;

  // The window's geometry after each step of the last unrolling or rolling
  // up, and how long the steps take on a real display (0 headless).
  std::vector<QRect> roll_steps;
  int roll_ms = 0;

  static constexpr int kWidth = 330;
  static constexpr int kRolledHeight = 10;
  static constexpr int kFullHeight = 240;

 public slots:
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void BuildControls();
  // Slots 0, 5 and 6 grow upwards, their lower edge fixed.
  bool GrowsUpwards() const;
  void RollStep(int dy);
  void SetSoundPath(const QString& path);

  SharedState& state_;
  Services services_;
  const ButtonHost& host_;
  std::unique_ptr<MediaPlayer> mp_;
  QString sound_path_;
  bool closing_ = false;
  int showing_ = 0;  // counts showings, so a late unrolling knows its own
};
