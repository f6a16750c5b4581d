// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

#include "face/ClockShowing.h"
#include "face/FaceGeometry.h"
#include "platform/Clock.h"
#include "platform/Color.h"

class Canvas;
class QTimer;
class QWindow;
class Random;
class Screens;
struct SharedState;

// The large round clock window: shown while the desktop button is held, by a
// firing alarm and as the settings preview. It opens as a disc growing from
// the centre, then redraws the analog or the countdown face on every tick.
//
// The opening runs once the window system has exposed the newly shown
// window: showEvent runs FormShow and arms the opening; the first expose of
// the native window queues it, so it starts from the event loop right after
// the window is on the screen (a window system that never reports the window
// exposed gets the opening after a short while all the same). Ticks draw
// nothing until it has run.
class TForm2 : public QWidget {
  Q_OBJECT

 public:
  // Creates the window hidden and runs FormCreate, as the form's creation
  // does.
  TForm2(SharedState& state, Clock& clock, Random& random, const Screens& screens,
         QWidget* parent = nullptr);
  ~TForm2() override;

  // Applies the desktop button's top-most rule; the main window sets it.
  std::function<void()> apply_button_topmost_rule;

  // Centres and sizes the window, shrinks it to the small centre disc and
  // sets up this showing's colours, geometry and sprites.
  void FormShow();
  void Timer1Timer();

  // The settings dialog's preview, which skips the opening: each change
  // shows at once on the whole disc.
  // The clock's radius (the settings' tokei_size, already set): the window
  // takes the new size, centred, and shows the face of that size whole.
  void PreviewSize(int radius);
  // The kind of face changed in the settings: the showing is set up anew
  // and cut to its whole disc.
  void PreviewFace();
  // The dial picture drawn when facepic is 1; an empty picture draws none.
  void SetDialPicture(QImage picture);

  // Reads the dial picture named by the settings, once: the window's
  // creation only notes that it is wanted, so that the program shows its
  // button without waiting for a picture that only the clock needs. The
  // program calls this once the button shows; every showing of the clock
  // makes sure of it.
  void ReadDialPicture();
  // The dial picture drawn when facepic is 1 (1 x 1 white without a file).
  const QImage& DialPicture() {
    ReadDialPicture();
    return dial_picture_;
  }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormCreate();
  void FormHide();
  // The growing disc; does nothing while the window is hidden.
  void Opening();
  int Radius() const;
  // The disc of radius r round the face centre, as a window shape.
  QRegion DiscRegion(int r) const;
  void SetDisc(int r);
  // The whole disc, and the face drawn on it at once.
  void ShowWhole();
  void OpeningStep(int r);
  // The radius and scale of this showing's face at the window's device
  // pixels.
  FaceScale DeviceFaceScale() const;
  // The window's size in device pixels, and a picture of that size for one
  // frame.
  QSize FrameSize() const;
  QImage NewFrame() const;
  void DrawAnalogFrame();
  void DrawSprites(Canvas& canvas);
  void DrawCountdownFrame();
  void ShowFrame(QImage frame);
  void WatchExposure();
  void QueueOpening();

  SharedState& state_;
  Clock& clock_;
  Random& random_;
  const Screens& screens_;
  // The redraw tick, running only while the window shows.
  QTimer* Timer1 = nullptr;
  ClockShowing showing_;
  // How long the discs of the opening take, in milliseconds. On a real
  // display the window system takes a disc in well under a millisecond, so
  // unpaced the whole opening would fall within one screen refresh and
  // nobody would see the iris; 0 (headless) steps without waiting.
  int opening_ms_ = 0;
  int opening_disc_ = 0;  // the radius the running opening has reached
  QImage dial_picture_;
  bool dial_picture_wanted_ = false;  // FormCreate ran and the picture is not read yet
  QImage frame_;
  FaceScale device_size_;         // the face of this showing at device pixels
  FaceGeometry device_geometry_;  // the showing's face geometry at device_size_.radius
  QPointer<QWindow> watched_window_;
  bool appeared_ = false;         // shown at least once: resizes re-run FormShow
  bool opening_pending_ = false;  // shown, opening not yet run
  bool opening_queued_ = false;
  int showings_ = 0;  // counts showings, so a late fallback knows its own
};
