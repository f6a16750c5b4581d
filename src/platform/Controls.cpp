// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Controls.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "platform/Canvas.h"
#include "platform/PictureFile.h"
#include "platform/WindowServices.h"

namespace {

// Keeps a painter inside the widget's elliptic shape (and its parents') at
// device pixels, where its mask is coarser.
void ClipToShape(QPainter& p, const QWidget* w) {
  if (const std::optional<QPainterPath> clip = ws::DeviceClip(w)) p.setClipPath(*clip);
}

}  // namespace

QFont DialogFont() {
  QFont f(QStringLiteral("IPAPGothic"));
  f.setPixelSize(12);
  return f;
}

TShiftState ShiftFromEvent(const QMouseEvent* e) {
  TShiftState s = 0;
  const Qt::KeyboardModifiers mods = e->modifiers();
  if (mods & Qt::ShiftModifier) s |= ssShift;
  if (mods & Qt::AltModifier) s |= ssAlt;
  if (mods & Qt::ControlModifier) s |= ssCtrl;
  const Qt::MouseButtons buttons = e->buttons();
  if (buttons & Qt::LeftButton) s |= ssLeft;
  if (buttons & Qt::RightButton) s |= ssRight;
  if (buttons & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

TMouseButton ButtonFromEvent(const QMouseEvent* e) {
  switch (e->button()) {
    case Qt::RightButton:
      return TMouseButton::mbRight;
    case Qt::MiddleButton:
      return TMouseButton::mbMiddle;
    default:
      return TMouseButton::mbLeft;
  }
}

bool MouseHandlers::Dispatch(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      if (!on_mouse_down) return false;
      on_mouse_down(ButtonFromEvent(e), ShiftFromEvent(e), p.x(), p.y());
      return true;
    case QEvent::MouseButtonRelease:
      if (!on_mouse_up) return false;
      on_mouse_up(ButtonFromEvent(e), ShiftFromEvent(e), p.x(), p.y());
      return true;
    case QEvent::MouseMove:
      if (!on_mouse_move) return false;
      on_mouse_move(ShiftFromEvent(e), p.x(), p.y());
      return true;
    default:
      return false;
  }
}

TPanel::TPanel(QWidget* parent, TColor color) : TMouseControl(parent), color_(color) {
  SetColor(color);
}

void TPanel::SetColor(TColor color) {
  color_ = color;
  QPalette pal = palette();
  pal.setColor(QPalette::Window, ToQColor(color));
  setPalette(pal);
  update();
}

void TPanel::paintEvent(QPaintEvent*) {
  // The background is painted here rather than filled by the toolkit, so
  // that an elliptic panel's rim follows the device pixels.
  QPainter p(this);
  ClipToShape(p, this);
  p.fillRect(rect(), palette().brush(backgroundRole()));
}

TImage::TImage(QWidget* parent) : TMouseControl(parent) { setMouseTracking(true); }

void TImage::SetPicture(const QImage& picture) {
  picture_ = picture;
  update();
}

bool TImage::LoadFromFile(const QString& path) {
  const QImage img = ReadPictureFile(path);
  if (img.isNull()) return false;
  SetPicture(img);
  return true;
}

void TImage::paintEvent(QPaintEvent*) {
  if (picture_.isNull()) return;
  QPainter p(this);
  ClipToShape(p, this);
  p.drawImage(rect(), picture_);
}

void TMouseControl::mousePressEvent(QMouseEvent* e) {
  // A press on the rim of an elliptic control, outside its shape at logical
  // pixels, belongs to what lies under it: the parent.
  if (!ws::InsideShape(this, e->position().toPoint())) {
    e->ignore();
    return;
  }
  if (!mouse.Dispatch(e)) QWidget::mousePressEvent(e);
}
void TMouseControl::mouseReleaseEvent(QMouseEvent* e) {
  if (!mouse.Dispatch(e)) QWidget::mouseReleaseEvent(e);
}
void TMouseControl::mouseMoveEvent(QMouseEvent* e) {
  if (!mouse.Dispatch(e)) QWidget::mouseMoveEvent(e);
}

TPaintBox::TPaintBox(QWidget* parent) : QWidget(parent) {}

void TPaintBox::paintEvent(QPaintEvent*) {
  if (!on_paint) return;
  // At the device pixels of the control's screen; the handler draws on the
  // canvas's own size.
  const double ratio = ws::DeviceRatio(this);
  QImage img(QSize(static_cast<int>(std::lround(width() * ratio)),
                   static_cast<int>(std::lround(height() * ratio))),
             QImage::Format_ARGB32_Premultiplied);
  img.setDevicePixelRatio(ratio);
  img.fill(Qt::transparent);
  {
    Canvas canvas(img);
    on_paint(canvas);
  }
  QPainter p(this);
  ClipToShape(p, this);
  p.drawImage(0, 0, img);
}
