// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>

#include "core/SharedState.h"
#include "platform/Color.h"

class ButtonHost;
class MessageService;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;
class Screens;
class TForm2;
class TForm_color;
class TImage;
class TPanel;

// The settings dialog: clock size, hand and dial colours, the dial picture,
// the button's size and pictures, the "T" mark colour, the countdown colours
// and how a press chooses the countdown face. It changes the shared state
// directly and keeps the clock window open beside it as the live preview.
// OK writes every appearance setting and rebuilds the button; any other
// close puts back the backup taken at creation (the button size, the
// countdown colours and the countdown method are not part of it).
class Tform_settei : public QDialog {
 public:
  // Runs FormCreate, as the form's creation does; the clock window shows.
  Tform_settei(SharedState& state, ButtonHost& host, TForm2& clock, TForm_color& color,
               MessageService& messages, const Screens& screens, QWidget* parent = nullptr);
  ~Tform_settei() override;

  void FormCreate();
  void TrackBar1Change();
  void TrackBar2Change();
  void RadioGroup1Click();
  void Button4Click();
  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Button_mmClick();
  void Button_hhClick();
  void Button_ssClick();
  void Button_jikuClick();
  void Button_banClick();
  void Button_memoriClick();
  void Button_waku_outClick();
  void Button_waku_inClick();
  void Button_tmarkClick();
  void btn_cdhhClick();
  void btn_cdmmClick();
  void btn_cdssClick();
  void btn_cdspClick();
  void btn_cdbkClick();
  void rbhouhou1Click();
  void PageControl1Change();
  void btn_okClick();
  void btn_cancelClick();
  void FormClose();

  void RestoreSettings();
  void PrepPictureDialog();
  void RestoreButtonZOrder();

  // The selected item of RadioGroup1 (-1: none); selecting from code runs
  // RadioGroup1Click when the selection changes.
  int RadioGroup1Index() const;
  void SetRadioGroup1Index(int i);

  // The backup taken at creation: the clock's look and the clock window's place.
  struct Backup {
    ClockAppearance look;
    int clock_top = 0, clock_left = 0;
  };
  const Backup& backup() const { return backup_; }
  bool ok_pressed = false;  // OK confirmed; any other close restores the backup

  static const QString kPictureDialogTitle;
  static const QString kPictureFilter;

  // Components, named as the dialog names them.
  QTabWidget* PageControl1 = nullptr;
  QSlider* TrackBar1 = nullptr;  // clock radius, 100..300
  QLabel* Label1 = nullptr;      // the diameter
  QGroupBox* RadioGroup1 = nullptr;
  QButtonGroup* RadioGroup1Items = nullptr;
  QGroupBox* GroupBox7 = nullptr;  // picture to use for the dial
  QLineEdit* Edit4 = nullptr;
  QPushButton* Button4 = nullptr;
  QPushButton* Button_hh = nullptr;
  QPushButton* Button_mm = nullptr;
  QPushButton* Button_ss = nullptr;
  QPushButton* Button_jiku = nullptr;
  QGroupBox* GroupBox3 = nullptr;  // dial colours
  QPushButton* Button_ban = nullptr;
  QPushButton* Button_memori = nullptr;
  QPushButton* Button_waku_out = nullptr;
  QPushButton* Button_waku_in = nullptr;

  QSlider* TrackBar2 = nullptr;  // button diameter, 10..70
  QLabel* Label_b = nullptr;
  QPushButton* Button_tmark = nullptr;
  QLineEdit* Edit1 = nullptr;
  QLineEdit* Edit2 = nullptr;
  QLineEdit* Edit3 = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
  QPushButton* Button3 = nullptr;
  TPanel* Panel1 = nullptr;  // round previews: pedestal, centre, alarm
  TPanel* Panel2 = nullptr;
  TPanel* Panel3 = nullptr;
  TImage* Image1 = nullptr;
  TImage* Image2 = nullptr;
  TImage* Image3 = nullptr;

  QPushButton* btn_cdhh = nullptr;
  QPushButton* btn_cdmm = nullptr;
  QPushButton* btn_cdss = nullptr;
  QPushButton* btn_cdsp = nullptr;
  QPushButton* btn_cdbk = nullptr;
  QRadioButton* rbhouhou1 = nullptr;
  QRadioButton* rbhouhou2 = nullptr;
  QRadioButton* rbhouhou3 = nullptr;

  QPushButton* btn_ok = nullptr;
  QPushButton* btn_cancel = nullptr;

  // Every close (OK, Cancel, the close box, Escape) runs FormClose once.
  void done(int r) override;

 private:
  void BuildControls();
  QWidget* BuildClockPage();
  QWidget* BuildButtonPage();
  QWidget* BuildCountdownPage();
  void Connect();
  void PickColor(TColor& color);
  void PictureRow(QLineEdit* edit, TImage* image);
  void SetPreviewSizes(int p);
  void ShowClockPreview();
  QString InitialDir(const QString& path) const;

  SharedState& state_;
  ButtonHost& host_;
  TForm2& clock_;
  TForm_color& color_;
  MessageService& messages_;
  const Screens& screens_;
  Backup backup_;
  bool closed_ = false;
};
