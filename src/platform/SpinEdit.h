// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>
#include <functional>

class QLineEdit;
class QToolButton;

// A whole-number field with up and down arrows that lets the user type
// freely and leaves the meaning of the text to the change handler:
// - Value() is the text as an integer; a text that is no integer (empty, a
//   sign alone, a decimal) reads as the minimum.
// - SetValue() clamps to [minimum, maximum] and replaces the text; the change
//   event fires only when the text actually changes.
// - The arrows and the Up and Down keys set Value() plus or minus 1, clamped.
// - Every change of the text, typed or set, fires the change event, also
//   while a change handler runs (handlers may set the value again and so run
//   nested).
// - Only digits, the plus and minus signs and the decimal separator can be
//   typed; editing keys work as in any line edit.
// - On losing the focus a value outside [minimum, maximum] is set again,
//   clamped.
class TSpinEdit : public QWidget {
  Q_OBJECT

 public:
  explicit TSpinEdit(QWidget* parent = nullptr);

  int Value() const;
  void SetValue(int value);
  int MinValue() const { return min_; }
  int MaxValue() const { return max_; }
  // Sets the range; the text is left alone (the next SetValue clamps).
  void SetRange(int min, int max);

  QString Text() const;
  // Replaces the text as typing would, without filtering; fires the change
  // event when it differs.
  void SetText(const QString& text);

  // What losing the focus does: sets a value outside the range again,
  // clamped. A text that is no integer reads as the minimum and stays.
  void ClampToRange();

  // Up or down by one, as the arrows and keys do.
  void StepBy(int delta);

  // The panel number of a dialog's shared handlers.
  int tag = 0;
  // Runs after every change of the text.
  std::function<void()> on_change;

  QLineEdit* Editor() const { return edit_; }
  QToolButton* UpButton() const { return up_; }
  QToolButton* DownButton() const { return down_; }

  QSize sizeHint() const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool Typable(const QString& text) const;

  QLineEdit* edit_;
  QToolButton* up_;
  QToolButton* down_;
  int min_ = 0;
  int max_ = 100;
};
