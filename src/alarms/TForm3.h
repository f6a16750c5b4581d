// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <array>

#include "core/Services.h"
#include "platform/Color.h"
#include "platform/Controls.h"

class ButtonHost;
class QLabel;
class QPushButton;
class QTimer;
class TSpeedButton;
class TSpinEdit;
class Tform_aop;
struct SharedState;

// A panel of the alarm dialog: a plain coloured panel with a raised edge.
class TAlarmPanel : public TPanel {
 public:
  TAlarmPanel(QWidget* parent, TColor color) : TPanel(parent, color) {}

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The alarm settings dialog: six panels, one per daily alarm (slots 1..6),
// each with set/release buttons, hour and minute fields, a dial, "現在時刻に
// する" and the options button. Nothing is stored until OK, which writes the
// times and armed states of all six slots at once.
//
// The handlers that serve all six panels take the panel number N, which the
// control that raised the event carries as its tag.
class TForm3 : public QDialog {
  Q_OBJECT

 public:
  // state: the slots it edits; services: the clock; host: the settings
  // file and the desktop button's mark; form_aop: the options dialog its
  // panels open. All must outlive the dialog.
  TForm3(SharedState& state, const Services& services, ButtonHost& host, Tform_aop& form_aop,
         QWidget* parent = nullptr);
  ~TForm3() override;

  void FormShow();
  void hspin1Change(int N);
  void mspin1Change(int N);
  void btn_set1Click(int N);
  void BitBtn1Click(int N);
  void Timer1Timer();
  void btnokClick();
  void Btn_alarmop1Click(int N);
  // Draws panel N's dial for hour:minute and sets its AM/PM label.
  void DrawDial(int N, int hour, int minute);

  // Controls of panel N at index N (index 0 unused).
  std::array<TAlarmPanel*, 7> Panel{};
  std::array<TSpeedButton*, 7> btn_set{};
  std::array<TSpeedButton*, 7> btn_off{};
  std::array<TSpinEdit*, 7> hspin{};
  std::array<TSpinEdit*, 7> mspin{};
  std::array<TImage*, 7> Image{};
  std::array<QLabel*, 7> ampm{};
  std::array<QPushButton*, 7> BitBtn{};
  std::array<QPushButton*, 7> Btn_alarmop{};
  QLabel* Label21 = nullptr;  // the current time
  QPushButton* btnok = nullptr;
  QPushButton* btncancel = nullptr;
  QTimer* Timer1 = nullptr;  // the current-time label, 100 ms

  static constexpr int kClientWidth = 672;
  static constexpr int kClientHeight = 410;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildControls();
  void BuildPanel(int N);

  SharedState& state_;
  Services services_;
  ButtonHost& host_;
  Tform_aop& form_aop_;
};
