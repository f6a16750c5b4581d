// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QPoint>
#include <cstdint>
#include <functional>

class ButtonHost;
class Clock;
class QLabel;
class QPushButton;
class QTimer;
class Screens;
class TImage;
class TSpeedButton;
class TSpinEdit;
struct SharedState;

// The countdown dialog: sets a duration of up to 12 hours 59 minutes,
// starts, pauses and resets the countdown, and opens the sound options of
// the countdown slot. The countdown itself is slot 0 of the alarm table:
// armed while it runs, its time the moment it falls due, fired by the
// desktop button's dispatcher like any alarm. Made when the menu first opens
// it and from then on only hidden when closed; a running countdown goes on.
class TForm_cdntimer : public QDialog {
  Q_OBJECT

 public:
  // Creates the dialog hidden.
  TForm_cdntimer(SharedState& state, Clock& clock, ButtonHost& host, const Screens& screens,
                 QWidget* parent = nullptr);
  ~TForm_cdntimer() override;

  // The handlers, run by the controls (and by tests).
  void FormShow();
  void btn_1Click();  // Start
  void btn_2Click();  // Stop (pause)
  void btn_3Click();  // Reset
  void SpinEdit1Change();
  void Timer1Timer();
  void btnopClick();
  void FormCloseQuery();

  // Draws the dial for the given time into Image1, off screen first and
  // copied once.
  void DrawCdnDial(int hours, int minutes, int seconds);

  // Shows the options dialog of a slot modally, its top-left corner at the
  // given screen point. The menu command sets it for the time it shows this
  // dialog; without it the options button does nothing.
  std::function<void(int slot, QPoint top_left)> show_options;

  // Components, named as the dialog names them.
  TSpeedButton* btn_1 = nullptr;   // "スタート"
  TSpeedButton* btn_2 = nullptr;   // "ストップ"; exactly one of the two is down
  QPushButton* btn_3 = nullptr;    // "リセット"
  TSpinEdit* SpinEdit1 = nullptr;  // hours, 0..12
  TSpinEdit* SpinEdit2 = nullptr;  // minutes, -1..60 so that the wrap sees a step past either end
  QLabel* Label1 = nullptr;        // "時間"
  QLabel* Label2 = nullptr;        // "分"
  TImage* Image1 = nullptr;        // the dial, 120 x 120
  QPushButton* btnop = nullptr;    // "オプション▼"
  QPushButton* BitBtn1 = nullptr;  // "閉じる"
  QTimer* Timer1 = nullptr;        // 500 ms redraw while the countdown runs and the dialog shows

  // The time on the dial, which is also the duration the next Start uses:
  // after a Stop it holds what was left, so Start resumes.
  std::uint16_t remain_hh = 0;
  std::uint16_t remain_mm = 0;
  std::uint16_t remain_ss = 0;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  // Every way of closing (the Close button, the window's close box, Escape,
  // the dispatcher) ends here.
  void done(int result) override;

 private:
  void BuildControls();
  void CentreOnScreen();
  // Spin edits and Reset are usable exactly while the countdown is stopped.
  void SetStoppedControls(bool stopped);
  // The remaining time into the shown time.
  void TakeRemainingTime();
  void Redraw();
  // The hours and minutes of the spin edits, within 0..12 and 0..59.
  int SpinHours() const;
  int SpinMinutes() const;

  SharedState& state_;
  Clock& clock_;
  ButtonHost& host_;
  const Screens& screens_;
};
