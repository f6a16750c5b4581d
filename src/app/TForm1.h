// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "alarms/AlarmDispatcher.h"
#include "core/ButtonHost.h"
#include "core/Services.h"
#include "core/SharedState.h"
#include "core/TimerMark.h"
#include "platform/Clock.h"
#include "platform/Controls.h"
#include "platform/Desktop.h"
#include "platform/WindowServices.h"

class Canvas;
class DateHint;
class HelpWindow;
class QAction;
class QMenu;
class QSystemTrayIcon;
class QTimer;
class TForm2;

// The main window: the round desktop button. It owns the shared state and
// the alarm table, shows what the alarm dispatcher says (blinking, the
// clock opened by an alarm) and answers presses on its centre.
class TForm1 : public QWidget, public ButtonHost, private AlarmView {
 public:
  TForm1(const Services& services, QString exe_dir, QWidget* parent = nullptr);
  ~TForm1() override;

  SharedState& State() { return state_; }
  const Services& GetServices() const { return services_; }

  // ButtonHost: what the dialogs may ask of the button.
  const QString& ExeDir() const override { return exe_dir_; }
  QString IniPath() const override { return ini_path_; }
  QString DataDir() const override;
  bool OnFront() const override;
  void SetTopMost(bool on) override;
  bool Ringing() const override { return dispatcher_->Ringing(); }
  int RingingIndex() const override { return static_cast<int>(dispatcher_->RingingIndex()); }
  void AlarmsChanged() override { dispatcher_->Reschedule(); }

  AlarmDispatcher& Dispatcher() const { return *dispatcher_; }

  // The windows made after this one, given to it by the program entry.
  void SetClockWindow(QWidget* form2) { clock_window_ = form2; }
  // The real clock window, which the settings dialog also drives as its
  // preview; sets the clock window above too.
  void SetClockForm(TForm2* form2);
  // Makes the countdown dialog, or gives the one made before. The dialog is
  // made when first asked for (its text needs the fonts, which the button
  // does not) and closed when the countdown slot fires.
  void SetCountdownDialogMaker(std::function<QWidget*()> make) {
    make_countdown_dialog_ = std::move(make);
  }
  // Runs once the window has closed (the entry ends the program).
  std::function<void()> on_closed;

  // Start-up and shut-down. The constructor reads the settings and starts
  // the alarm dispatcher; FormCreate, called once the clock window exists,
  // builds the button. Once the button shows, CompleteStartup makes the
  // tray icon and then shows the message boxes of the start-up (missing
  // pictures), from ShowStartupMessages; alarms ring under them.
  void FormCreate();
  void CompleteStartup();
  void ShowStartupMessages();
  void FormCloseQuery();

  // The button.
  void BuildButton() override;
  void DrawTimerMarks() override;
  // Loads the centre picture again from button_path when that file exists,
  // which clears the "T" mark; callers draw the mark again after it.
  void ReloadCentrePicture() override;
  void PaintBox1Paint(Canvas& canvas);
  void SetPressedLayout();
  void SetRestingLayout();
  void ApplyTopMostRule() override;
  // The window follows the mouse (no interactive move from the system).
  bool IsDragging() const { return follow_mouse_; }
  // The alarm picture is in front (the centre blinks between the two).
  bool AlarmPictureShows() const;
  void FormMouseDown(TMouseButton button, TShiftState shift, int x, int y);
  void Image4MouseDown(TMouseButton button, TShiftState shift, int x, int y);

  // Press and hold.
  void Image1MouseMove(TShiftState shift, int x, int y);
  // Another window became the foreground window: while the mouse rests on the
  // centre it is the one a press will give the keyboard back to, as if the
  // mouse had moved.
  void ForegroundChanged(WindowHandle w);
  void Image1MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  void Image1MouseUp(TMouseButton button, TShiftState shift, int x, int y);
  void ShowClockWindow();

  // Menu commands: the always-on-top toggle inverts its check mark, saves it
  // and applies it; the exit closes the button, which ends the program. The
  // dialog commands create their dialogs, show them modally and release
  // them (TForm1Menu.cpp).
  void mnutimerClick();
  void mnu_cdntimerClick();
  void mnusetteiClick();
  void mnuonfrontClick();
  void Readmetxt1Click();
  void mnu_aboutClick();
  void Exit1Click();

  // A press on the tray icon stops a ringing slot after its first two seconds.
  void TrayIcon1MouseDown(TMouseButton button, TShiftState shift, int x, int y);

  // A press that an open modal window (a dialog, a message box) keeps from
  // the button or the tray icon. A left or middle press on the centre or on
  // the tray icon still stops a ringing slot after its first two seconds, as
  // the tray icon does (no clock shows: the release never comes); every
  // press then brings the dialog to the front, the right one too (no menu).
  void PressUnderModalWindow(const ws::BlockedPress& press);

  // The monitors have changed: the button is moved onto one if it lies on
  // none any more.
  void MonitorsChanged();

  // A later start of the program asks the running one to come forward: the
  // button is raised and asked to be the foreground window, which, as it
  // never takes the focus, leaves the focus where it is.
  void BringToFront();

  // Components, named as the window names them.
  TPanel* Panel_daiza = nullptr;
  TImage* Image4 = nullptr;  // pedestal picture
  TPanel* Panel0 = nullptr;
  TPaintBox* PaintBox1 = nullptr;  // sunken ring round the pressed centre
  TPanel* Panel1 = nullptr;
  TImage* Image3 = nullptr;  // alarm picture
  TImage* Image1 = nullptr;  // centre picture, carries the "T" mark
  QMenu* PopupMenu1 = nullptr;
  QAction* mnutimer = nullptr;
  QAction* mnu_cdntimer = nullptr;
  QAction* mnusettei = nullptr;
  QAction* mnuonfront = nullptr;
  QAction* Readmetxt1 = nullptr;
  QAction* mnu_about = nullptr;
  QAction* Exit1 = nullptr;
  QSystemTrayIcon* TrayIcon1 = nullptr;
  DateHint* date_hint = nullptr;
  HelpWindow* help_window = nullptr;  // made at the first "ヘルプ...", kept to the end

  // Run-time state of the button.
  bool effect_day = false;  // opening effects can occur during this run
  TDateTime last_release_time = 0;
  std::optional<long long> last_release_boot_ms;  // the boot-time clock at that release
  bool shift_at_press = false;
  WindowHandle hover_foreground = 0;  // foreground window at the last move over the centre
  WindowHandle saved_foreground = 0;  // made foreground again at the release

 protected:
  void closeEvent(QCloseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void CreateComponents();
  void CreateTrayIcon();
  // Moves the button onto a monitor when no part of it lies on one.
  void KeepOnScreen();
  // Keeps the button reachable when monitors come, go or change.
  void WatchMonitors();
  // Takes the position the window system has for the button, where the
  // toolkit's record of it lags behind.
  void SyncPosition();
  // Puts the centre pictures' holder at the box and gives it its disc.
  void PlaceCentre(const QRect& box);
  void MakeCentre32Bit();
  void OnFrontChosen();
  void LoadButtonPicture(TImage* image, const QString& path, const char* default_file,
                         const QString& message);
  void StartDrag(TShiftState shift, QPoint global_press);
  void ShowDateHint();
  void LoadState();
  // Stops a ringing slot whose first two seconds are over and closes the
  // clock window, for a press that does not hold the clock open.
  void StopRingWithoutClock();
  // A plain message box; during FormCreate kept for ShowStartupMessages.
  void Message(const QString& text);

  // AlarmView: what the dispatcher asks of the button.
  bool ClockWindowHidden() const override;
  // What the dispatcher's signals show through the button.
  void ConnectDispatcher();
  void OpenClockWindowForAlarm();
  void ShowBlink(bool alarm_picture);

  Services services_;
  QString exe_dir_;
  QString ini_path_;  // the settings file in use (ChooseSettingsFile)
  SharedState state_;
  QWidget* clock_window_ = nullptr;  // the clock window (TForm2)
  TForm2* clock_form_ = nullptr;     // the same, for the settings dialog
  std::function<QWidget*()> make_countdown_dialog_;
  QPointer<QWidget> countdown_dialog_;  // null until the menu first asks for it
  bool shut_down_ = false;
  AlarmDispatcher* dispatcher_ = nullptr;
  bool collecting_messages_ = false;
  QStringList startup_messages_;
  QTimer* monitors_settled_ = nullptr;  // runs from a change of the monitors until they settle
  // Following the mouse where the window system has no interactive move.
  bool follow_mouse_ = false;
  QPoint drag_offset_;
};
