// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <QWidget>

// The date shown above the desktop button while it is held down with the
// left button: a small window that never takes the focus.
class DateHint : public QWidget {
 public:
  DateHint(QWidget* owner, const QString& text);

  // Two-digit year, "年", month and day without leading zeros, "月", "日(",
  // the locale's abbreviated weekday, ")".
  static QString DateText(const QDate& date, const QLocale& locale);
  // The tooltip font: the toolkit's tooltip face at 10 points.
  static QFont HintFont();
  // Shows the hint over the rectangle, 4 pixels taller, kept on the screen.
  void ShowAt(const QRect& rect, const QRect& screen);

  const QString& Text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QString text_;
};
