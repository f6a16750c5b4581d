// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QComboBox>
#include <QDialog>
#include <array>

#include "platform/Color.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class Screens;

// The list of named colours: every item, the closed box included, is drawn
// by the dialog's ComboBox1DrawItem.
class TColorComboBox : public QComboBox {
 public:
  explicit TColorComboBox(QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* e) override;
};

// The colour chooser: one colour by its red, green and blue components (a
// bar and a number field each) or by one of twenty named colours. The
// dialog's own background is the swatch. A caller sets picked_color, shows
// the dialog modally and reads picked_color back; OK stores the swatch
// there, Cancel leaves it.
class TForm_color : public QDialog {
 public:
  explicit TForm_color(const Screens& screens, QWidget* parent = nullptr);
  ~TForm_color() override;

  TColor picked_color = clBlack;  // the colour in and out

  // The colour being edited, shown as the dialog's background.
  TColor Swatch() const { return swatch_; }

  void FormShow();
  void ScrollBar1Change();
  void ScrollBar2Change();
  void ScrollBar3Change();
  void Edit1Exit();
  void Edit2Exit();
  void Edit3Exit();
  // The key filter of the three fields: true when the typed character is
  // discarded (everything but the digits, backspace included).
  static bool Edit1KeyPress(QChar key);
  // Draws list item i into its rectangle on a painter whose pen, brush and
  // font are those of a normal or a selected item.
  static void ComboBox1DrawItem(QPainter& painter, int i, const QRect& rect, bool selected);
  void ComboBox1Select();
  void BitBtn1Click();
  void BitBtn2Click();

  // The twenty named colours; entry i belongs to list item i (entry 0 unused).
  static const std::array<TColor, 21> named_colors;
  static const std::array<const char*, 21> kColorCaptions;

  QLabel* StaticText1 = nullptr;
  QLabel* StaticText2 = nullptr;
  QLabel* StaticText3 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QLineEdit* Edit2 = nullptr;
  QLineEdit* Edit3 = nullptr;
  QScrollBar* ScrollBar1 = nullptr;
  QScrollBar* ScrollBar2 = nullptr;
  QScrollBar* ScrollBar3 = nullptr;
  TColorComboBox* ComboBox1 = nullptr;
  QPushButton* BitBtn1 = nullptr;  // OK
  QPushButton* BitBtn2 = nullptr;  // Cancel

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void BuildControls();
  void SetSwatch(TColor c);
  void BarChange(QScrollBar* bar, QLineEdit* edit);
  void EditExit(QLineEdit* edit, QScrollBar* bar);
  // Sets the fields and then the bars to the swatch's plain components.
  void ShowComponents();

  const Screens& screens_;
  TColor swatch_ = clBlack;
};
