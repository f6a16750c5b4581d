#pragma once

#include <QElapsedTimer>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>
#include <limits>
#include <memory>

#include "core/ButtonHost.h"
#include "core/Services.h"
#include "core/SharedState.h"
#include "core/TimerMark.h"
#include "platform/Clock.h"
#include "platform/Controls.h"
#include "platform/Desktop.h"

class Canvas;
class DateHint;
class HelpWindow;
class MediaPlayer;
class QAction;
class QMenu;
class QSystemTrayIcon;
class QTimer;
class TForm2;
class WallClockWatch;

// The main window: the round desktop button. It owns the shared state and
// the alarm table, runs the alarm dispatcher and answers presses on its
// centre.
class TForm1 : public QWidget, public ButtonHost {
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
  bool Ringing() const override { return ringing; }
  int RingingIndex() const override { return static_cast<int>(ringing_index); }
  void AlarmsChanged() override { Reschedule(); }

  // The windows made after this one, given to it by the program entry.
  void SetClockWindow(QWidget* form2) { clock_window_ = form2; }
  // The real clock window, which the settings dialog also drives as its
  // preview; sets the clock window above too.
  void SetClockForm(TForm2* form2);
  // The countdown dialog, closed when the countdown slot fires.
  void SetCountdownDialog(QWidget* dialog) { countdown_dialog_ = dialog; }
  // Runs once the window has closed (the entry ends the program).
  std::function<void()> on_closed;

  // Start-up and shut-down.
  void FormCreate();
  void FormCloseQuery();
  void AppException(std::exception_ptr error);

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

  // Alarm dispatch. Timer1 wakes the dispatcher only when there is work:
  // every 500 ms while a slot rings (blinking, automatic stop); otherwise
  // once at the next moment an armed slot falls due, re-checked at least
  // every kDispatcherSafetyMs while anything is armed, and never while
  // nothing is armed. A jump of the wall clock, a user's input and
  // AlarmsChanged() reschedule it.
  static constexpr int kBlinkMs = 500;
  static constexpr int kDispatcherSafetyMs = 60000;
  static constexpr int kDispatcherIdleMs = std::numeric_limits<int>::max();
  // Timer1's timeout: one dispatcher tick, then the next wake-up.
  void DispatcherTimeout();
  // Sets Timer1 for the next wake-up. Does nothing once Timer1 has been
  // stopped (shut-down, or tests that tick by hand).
  void Reschedule();
  // Milliseconds until the next armed slot's firing window opens at the
  // clock's current time (0 while a window holds), -1 with nothing armed.
  long long MsUntilNextSlot() const;
  void Timer1Timer();
  void PlayAlarmSound();
  void mp1Notify();
  void StopAlarm();
  void TrayIcon1MouseDown(TMouseButton button, TShiftState shift, int x, int y);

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
  QTimer* Timer1 = nullptr;  // the dispatcher, 500 ms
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
  std::unique_ptr<MediaPlayer> mp1;

  // Run-time state of the button and the dispatcher.
  bool ringing = false;          // a slot is ringing
  unsigned ringing_index = 0;    // the ringing slot; kept after the ringing ends
  bool sound_repeat = false;     // the sound starts again each time it ends
  bool countdown_fired = false;  // the next showing shows the countdown face
  bool effect_day = false;       // opening effects can occur during this run
  TDateTime last_release_time = 0;
  bool shift_at_press = false;
  WindowHandle hover_foreground = 0;  // foreground window at the last move over the centre
  WindowHandle saved_foreground = 0;  // made foreground again at the release

  // Milliseconds from the time of day t to the time of day T, modulo one day.
  static long long MsSince(TDateTime t, TDateTime now);

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void CreateComponents();
  void CreateTrayIcon();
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
  void FireSlot(int i);
  bool StopGuardPasses() const;
  TDateTime TimeOfDayNow() const;

  Services services_;
  QString exe_dir_;
  QString ini_path_;  // the settings file in use (ChooseSettingsFile)
  SharedState state_;
  QWidget* clock_window_ = nullptr;  // the clock window (TForm2)
  TForm2* clock_form_ = nullptr;     // the same, for the settings dialog
  QWidget* countdown_dialog_ = nullptr;
  bool shut_down_ = false;
  WallClockWatch* wall_clock_watch_ = nullptr;
  QTimer* recheck_ = nullptr;  // coalesces reschedules asked for by input
  QElapsedTimer since_tick_;   // since the dispatcher's last tick
  // Following the mouse where the window system has no interactive move.
  bool follow_mouse_ = false;
  QPoint drag_offset_;
};

// The main window; every other window reaches the shared state through it.
extern TForm1* Form1;
