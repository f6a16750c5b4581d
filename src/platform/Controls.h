// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QImage>
#include <QWidget>
#include <functional>

#include "platform/Color.h"

class Canvas;
class QMouseEvent;

// The font of the dialogs: the proportional Japanese Gothic face at the
// size of a dialog's captions.
QFont DialogFont();

// Mouse buttons and modifier keys down during a mouse event.
enum ShiftFlag : unsigned {
  ssShift = 1u << 0,
  ssAlt = 1u << 1,
  ssCtrl = 1u << 2,
  ssLeft = 1u << 3,
  ssRight = 1u << 4,
  ssMiddle = 1u << 5,
};
using TShiftState = unsigned;
enum class TMouseButton { mbLeft, mbRight, mbMiddle };

TShiftState ShiftFromEvent(const QMouseEvent* e);
TMouseButton ButtonFromEvent(const QMouseEvent* e);

using MouseButtonHandler = std::function<void(TMouseButton, TShiftState, int x, int y)>;
using MouseMoveHandler = std::function<void(TShiftState, int x, int y)>;

// Mouse handlers that a control or window can carry.
struct MouseHandlers {
  MouseButtonHandler on_mouse_down;
  MouseButtonHandler on_mouse_up;
  MouseMoveHandler on_mouse_move;
  // Dispatches the event to the matching handler; true when one ran.
  bool Dispatch(QMouseEvent* e);
};

// A control whose mouse events go to the handlers it carries; an event with
// no handler goes on to the parent.
class TMouseControl : public QWidget {
 public:
  explicit TMouseControl(QWidget* parent) : QWidget(parent) {}
  MouseHandlers mouse;

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
};

// A plain panel without bevel: its background colour and its children.
class TPanel : public TMouseControl {
 public:
  TPanel(QWidget* parent, TColor color);
  void SetColor(TColor color);
  TColor Color() const { return color_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  TColor color_;
};

// A picture control that stretches its picture over its whole size; with no
// picture it shows its parent.
class TImage : public TMouseControl {
 public:
  explicit TImage(QWidget* parent);

  const QImage& Picture() const { return picture_; }
  QImage& Picture() { return picture_; }
  void SetPicture(const QImage& picture);
  // Loads a picture file; false (picture unchanged) when it cannot be read.
  bool LoadFromFile(const QString& path);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QImage picture_;
};

// A control that is painted by its handler, onto a transparent picture of
// its size.
class TPaintBox : public QWidget {
 public:
  explicit TPaintBox(QWidget* parent);
  std::function<void(Canvas&)> on_paint;

 protected:
  void paintEvent(QPaintEvent* e) override;
};
