// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/DateHint.h"

#include <QPainter>
#include <QToolTip>

#include "platform/Color.h"
#include "platform/WindowServices.h"

namespace {
constexpr TColor kHintColor = 0x00A2D9FF;
}

DateHint::DateHint(QWidget* owner, const QString& text) : QWidget(owner), text_(text) {
  // Qt::ToolTip makes this a top-level window although it has a parent, so setGeometry in ShowAt
  // takes screen coordinates, while the owner still deletes it.
  setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                 Qt::WindowDoesNotAcceptFocus);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  setFont(HintFont());
}

QString DateHint::DateText(const QDate& date, const QLocale& locale) {
  // With a Japanese locale, 7 March 2024 gives "24年3月7日(木)"; the zero padding turns 2005 into
  // "05".
  return QStringLiteral("%1年%2月%3日(%4)")
      .arg(date.year() % 100, 2, 10, QLatin1Char('0'))
      .arg(date.month())
      .arg(date.day())
      .arg(locale.dayName(date.dayOfWeek(), QLocale::ShortFormat));
}

QFont DateHint::HintFont() {
  QFont f = QToolTip::font();
  f.setPointSize(10);
  return f;
}

void DateHint::ShowAt(const QRect& rect, const QRect& screen) {
  QRect r(rect.x(), rect.y(), rect.width(), rect.height() + 4);
  // Kept on the button's monitor.
  if (!screen.isEmpty()) {
    // Left and top are checked last, so a hint larger than the screen keeps its upper left corner
    // visible.
    if (r.right() > screen.right()) r.moveRight(screen.right());
    if (r.bottom() > screen.bottom()) r.moveBottom(screen.bottom());
    if (r.left() < screen.left()) r.moveLeft(screen.left());
    if (r.top() < screen.top()) r.moveTop(screen.top());
  }
  setGeometry(r);
  show();
}

void DateHint::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), ToQColor(kHintColor));
  p.setPen(QColor(0, 0, 0));
  // A one-pixel pen draws one pixel past the rectangle's width and height; without the shrink the
  // right and bottom edges would be clipped.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  p.drawText(rect(), Qt::AlignCenter, text_);
}
