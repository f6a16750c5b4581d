// SPDX-License-Identifier: GPL-3.0-or-later
#include "face/TForm2.h"

#include <QFileInfo>
#include <QHideEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <utility>

#include "core/SharedState.h"
#include "face/ClockFace.h"
#include "face/CountdownFace.h"
#include "platform/Canvas.h"
#include "platform/ExceptionHook.h"
#include "platform/Pacing.h"
#include "platform/PictureFile.h"
#include "platform/Random.h"
#include "platform/WindowServices.h"

namespace {

constexpr int kTickMs = 200;
constexpr int kSpriteTickMs = 100;
constexpr int kStartRadius = 10;  // the disc a showing starts from
// The opening on a real display: about eight screen refreshes of growth.
constexpr int kOpeningMsOnScreen = 120;
// Where a window system never reports the window as exposed (it can stay
// covered), the opening still runs after this long, so the window never stays
// a small disc.
constexpr int kExposeFallbackMs = 300;

}  // namespace

TForm2::TForm2(SharedState& state, Clock& clock, Random& random, const Screens& screens,
               QWidget* parent)
    : QWidget(parent), state_(state), clock_(clock), random_(random), screens_(screens) {
  opening_ms_ = OnScreenMs(kOpeningMsOnScreen);
  // The clock shows while the button is held; it must never take the focus
  // from the window the user was working in.
  ws::MakeGlanceWindow(this);
  setAttribute(Qt::WA_OpaquePaintEvent);
  Timer1 = new QTimer(this);
  Timer1->setInterval(kTickMs);
  connect(Timer1, &QTimer::timeout, this, &TForm2::Timer1Timer);
  // The tick runs only while the window shows (started and stopped by the
  // show and hide events): a hidden clock costs no wake-up.
  FormCreate();
}

TForm2::~TForm2() {
  if (watched_window_) watched_window_->removeEventFilter(this);
}

int TForm2::Radius() const { return state_.tokei_size; }

void TForm2::FormCreate() {
  const int side = std::max(0, 2 * Radius());
  resize(side, side);
  dial_picture_ = QImage(1, 1, QImage::Format_RGB32);
  dial_picture_.fill(Qt::white);
  dial_picture_wanted_ = true;
}

void TForm2::ReadDialPicture() {
  if (!std::exchange(dial_picture_wanted_, false)) return;
  // A picture that exists but cannot be read goes to the error hook; the
  // white pixel stays.
  Guard([this] {
    if (!QFileInfo(state_.facepath).isFile()) return;
    dial_picture_ = LoadPictureFile(state_.facepath);
  });
}

void TForm2::FormShow() {
  ReadDialPicture();
  move(screens_.CentredOnScreen(size()));
  const int a = Radius();
  // On a visible window a new size comes back here through resizeEvent
  // before this run goes on, and that run centres the window for its size.
  const int side = std::max(0, 2 * a);
  resize(side, side);
  SetDisc(kStartRadius);

  showing_.Begin(state_, clock_.Now(), random_, a, size());
  device_size_ = DeviceFaceScale();
  if (device_size_.radius == a) {
    device_geometry_ = showing_.face_geometry;
  } else {
    PrepareFaceGeometry(device_geometry_, device_size_.radius, state_.facepic);
  }
  if (showing_.sprite_pace) Timer1->setInterval(kSpriteTickMs);
}

void TForm2::PreviewSize(int radius) {
  // A visible window's resize handling, which runs within resize(),
  // centres it for its new size and sets the showing up for it.
  resize(2 * radius, 2 * radius);
  ShowWhole();
}

void TForm2::PreviewFace() {
  FormShow();
  SetDisc(Radius());
}

void TForm2::SetDialPicture(QImage picture) {
  ReadDialPicture();
  dial_picture_ = std::move(picture);
}

void TForm2::ShowWhole() {
  SetDisc(Radius());
  Timer1Timer();
  repaint();
}

void TForm2::FormHide() {
  state_.showing.show_effect = false;
  Timer1->setInterval(kTickMs);
  if (apply_button_topmost_rule) apply_button_topmost_rule();
}

void TForm2::Timer1Timer() {
  // Before the opening the window is still the small disc; its first frame
  // is the opening's analog face.
  if (!isVisible() || opening_pending_) return;
  if (state_.showing.show_countdown || state_.showing.countdown_preview) {
    DrawCountdownFrame();
  } else {
    DrawAnalogFrame();
  }
}

void TForm2::Opening() {
  opening_pending_ = false;
  if (!isVisible()) return;
  // The synchronous repaint of the face also serves whatever repaint was
  // pending. The countdown face, if chosen, follows from the first tick.
  DrawAnalogFrame();
  const int a = Radius();
  // A clock smaller than 50 pixels would get a step of 0 and never open.
  const int step = std::max(1, a / 50);
  opening_disc_ = kStartRadius;
  const int discs = (std::max(a - kStartRadius - 1, 0)) / step + 1;
  // The discs follow each other without handling any message; they are only
  // spread over opening_ms so that the screen shows the disc growing.
  PacedSteps pace(opening_ms_, discs);
  for (int r = kStartRadius + step; r < a; r += step) {
    OpeningStep(r);
    pace.Done();
  }
  OpeningStep(a);
}

void TForm2::OpeningStep(int r) {
  // Each disc is sent to the window system at once, so the user sees it
  // grow. The window system does not keep what lay outside the last disc,
  // and no event is handled during the opening, so the newly revealed ring
  // is painted from the face at once; otherwise it would show whatever was
  // behind the window until the opening ends.
  const int before = std::exchange(opening_disc_, r);
  SetDisc(r);
  repaint(DiscRegion(r) - DiscRegion(before));
  ws::FlushWindowSystem();
}

QRegion TForm2::DiscRegion(int r) const {
  const int a = Radius();
  return ws::EllipticRegion(a - r, a - r, a + r, a + r);
}

void TForm2::SetDisc(int r) {
  const int a = Radius();
  ws::SetEllipticShape(this, {QRect(a - r, a - r, 2 * r, 2 * r)});
}

void TForm2::DrawSprites(Canvas& canvas) {
  showing_.DrawSprites(canvas, state_, Radius(), width(), device_size_.scale);
}

FaceScale TForm2::DeviceFaceScale() const {
  const double ratio = ws::DeviceRatio(this);
  // Rounded down, so the face never reaches past the window's device pixels
  // (at a ratio like 1.5 an odd diameter leaves one column to spare).
  const int radius = static_cast<int>(std::floor(Radius() * ratio + 1e-9));
  return {std::max(1, radius), ratio};
}

QSize TForm2::FrameSize() const {
  const double s = device_size_.scale;
  return {static_cast<int>(std::lround(width() * s)), static_cast<int>(std::lround(height() * s))};
}

QImage TForm2::NewFrame() const {
  // The face is drawn at the window's device pixels, so it is as sharp as
  // the screen allows; the picture carries the ratio and covers the window
  // pixel for pixel.
  QImage frame(FrameSize(), QImage::Format_RGB32);
  frame.setDevicePixelRatio(device_size_.scale);
  return frame;
}

void TForm2::DrawAnalogFrame() {
  // The face fills the whole picture itself.
  QImage frame = NewFrame();
  if (frame.isNull()) return;
  {
    Canvas canvas(frame);
    ClockFaceInputs in;
    in.geometry = &device_geometry_;
    in.size = device_size_;
    in.text_color = showing_.text_color;
    in.dial_picture = &dial_picture_;
    in.sprites = [this](Canvas& c) { DrawSprites(c); };
    DrawClockFace(canvas, state_, in, clock_.Now());
  }
  ShowFrame(std::move(frame));
}

void TForm2::DrawCountdownFrame() {
  // The face fills the whole picture itself.
  QImage frame = NewFrame();
  if (frame.isNull()) return;
  // A running countdown's end is kept in step with the wall clock by the
  // dispatcher (daylight saving, a clock set by hand): follow it.
  if (!state_.showing.countdown_preview && state_.alarms[0].onset)
    showing_.countdown_target = state_.alarms[0].time;
  {
    Canvas canvas(frame);
    DrawCountdownFace(canvas, state_, device_geometry_, showing_.countdown_target, clock_.Now(),
                      showing_.spin_step, device_size_);
  }
  ShowFrame(std::move(frame));
}

void TForm2::ShowFrame(QImage frame) {
  frame_ = std::move(frame);
  repaint();
}

void TForm2::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (frame_.size() != FrameSize()) painter.fillRect(rect(), ToQColor(clBackground));
  if (!frame_.isNull()) painter.drawImage(0, 0, frame_);
}

void TForm2::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (event->spontaneous()) return;
  appeared_ = true;
  FormShow();
  Timer1->start();
  opening_pending_ = true;
  ++showings_;
  WatchExposure();
}

void TForm2::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (event->spontaneous()) return;
  opening_pending_ = false;
  FormHide();
  Timer1->stop();
}

void TForm2::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A hidden window's resize arrives with its next showing, whose FormShow
  // covers it.
  if (appeared_ && isVisible()) FormShow();
}

void TForm2::WatchExposure() {
  QWindow* window = windowHandle();
  if (window != watched_window_) {
    if (watched_window_) watched_window_->removeEventFilter(this);
    watched_window_ = window;
    if (window) window->installEventFilter(this);
  }
  if (window && window->isExposed()) {
    QueueOpening();
    return;
  }
  const int showing = showings_;
  QTimer::singleShot(kExposeFallbackMs, this, [this, showing] {
    if (showing == showings_ && opening_pending_) QueueOpening();
  });
}

bool TForm2::eventFilter(QObject* watched, QEvent* event) {
  if (watched == watched_window_ && event->type() == QEvent::Expose && opening_pending_ &&
      watched_window_->isExposed()) {
    QueueOpening();
  }
  return QWidget::eventFilter(watched, event);
}

void TForm2::QueueOpening() {
  if (opening_queued_) return;
  opening_queued_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        opening_queued_ = false;
        if (opening_pending_) Opening();
      },
      Qt::QueuedConnection);
}
