// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SpinEdit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QToolButton>
#include <algorithm>

namespace {

constexpr int kButtonWidth = 16;

}  // namespace

TSpinEdit::TSpinEdit(QWidget* parent)
    : QWidget(parent),
      edit_(new QLineEdit(this)),
      up_(new QToolButton(this)),
      down_(new QToolButton(this)) {
  setFocusProxy(edit_);
  setFocusPolicy(Qt::StrongFocus);
  // Digits only: an input method would offer full-width digits and words
  // that the field cannot take.
  edit_->setAttribute(Qt::WA_InputMethodEnabled, false);
  edit_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  edit_->installEventFilter(this);
  edit_->setText(QStringLiteral("0"));
  connect(edit_, &QLineEdit::textChanged, this, [this] {
    if (on_change) on_change();
  });

  for (QToolButton* b : {up_, down_}) {
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRepeat(true);
    b->setAutoRepeatDelay(400);
    b->setAutoRepeatInterval(80);
    b->setIconSize(QSize(7, 4));
  }
  up_->setArrowType(Qt::UpArrow);
  down_->setArrowType(Qt::DownArrow);
  up_->setAccessibleName(QStringLiteral("増やす"));
  down_->setAccessibleName(QStringLiteral("減らす"));
  // The arrows step the value and leave the caret in the field, as a click
  // into the field would.
  connect(up_, &QToolButton::pressed, edit_, qOverload<>(&QWidget::setFocus));
  connect(down_, &QToolButton::pressed, edit_, qOverload<>(&QWidget::setFocus));
  connect(up_, &QToolButton::clicked, this, [this] { StepBy(1); });
  connect(down_, &QToolButton::clicked, this, [this] { StepBy(-1); });
}

int TSpinEdit::Value() const {
  bool ok = false;
  const int v = edit_->text().trimmed().toInt(&ok);
  return ok ? v : min_;
}

void TSpinEdit::SetValue(int value) {
  SetText(QString::number(std::clamp(value, min_, std::max(min_, max_))));
}

void TSpinEdit::SetRange(int min, int max) {
  min_ = min;
  max_ = max;
}

QString TSpinEdit::Text() const { return edit_->text(); }

void TSpinEdit::SetText(const QString& text) {
  // The line edit reports only real changes; the handler may set the text
  // again from inside its own change event, which reaches here nested.
  if (edit_->text() != text) edit_->setText(text);
}

void TSpinEdit::ClampToRange() {
  const int v = Value();
  if (v < min_ || v > max_) SetValue(v);
}

void TSpinEdit::StepBy(int delta) {
  // Computed in 64 bits: a field at the integer limits must not overflow.
  const long long v = static_cast<long long>(Value()) + delta;
  SetValue(static_cast<int>(std::clamp<long long>(v, min_, std::max(min_, max_))));
}

bool TSpinEdit::Typable(const QString& text) const {
  const QString decimal = QLocale().decimalPoint();
  for (const QChar c : text) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) continue;
    if (c == QLatin1Char('+') || c == QLatin1Char('-')) continue;
    if (decimal.contains(c)) continue;
    return false;
  }
  return true;
}

bool TSpinEdit::eventFilter(QObject* watched, QEvent* event) {
  if (watched != edit_) return QWidget::eventFilter(watched, event);
  if (event->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(event);
    if (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down) {
      if (!isEnabled()) return true;
      StepBy(k->key() == Qt::Key_Up ? 1 : -1);
      return true;
    }
    const bool shortcut =
        k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const QString text = k->text();
    const bool printable = !text.isEmpty() && std::all_of(text.begin(), text.end(),
                                                          [](QChar c) { return c.isPrint(); });
    if (!shortcut && printable && !Typable(text)) return true;
  } else if (event->type() == QEvent::FocusOut) {
    // Only a focus that leaves for another control of the window counts;
    // a popup or another window taking the keyboard for a while does not.
    const Qt::FocusReason r = static_cast<QFocusEvent*>(event)->reason();
    if (r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason) ClampToRange();
  }
  return QWidget::eventFilter(watched, event);
}

void TSpinEdit::resizeEvent(QResizeEvent*) {
  const int w = width();
  const int h = height();
  const int bw = std::min(kButtonWidth, w / 2);
  edit_->setGeometry(0, 0, w - bw, h);
  up_->setGeometry(w - bw, 0, bw, h / 2);
  down_->setGeometry(w - bw, h / 2, bw, h - h / 2);
}

QSize TSpinEdit::sizeHint() const {
  const QSize e = edit_->sizeHint();
  return {e.width() / 2 + kButtonWidth, e.height()};
}
