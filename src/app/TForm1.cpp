// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TForm1.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <cmath>
#include <utility>

#include "Art.h"
#include "app/DateHint.h"
#include "app/HelpWindow.h"
#include "core/FaceChoice.h"
#include "core/Locations.h"
#include "core/Settings.h"
#include "face/TForm2.h"
#include "platform/Application.h"
#include "platform/Canvas.h"
#include "platform/MediaPlayer.h"
#include "platform/MessageService.h"
#include "platform/Random.h"
#include "platform/WakeTimer.h"
#include "platform/WallClockWatch.h"
#include "platform/WindowServices.h"

namespace {

// How long the monitors stay unchanged before the button is looked at.
constexpr int kMonitorsSettleMs = 500;

}  // namespace

TForm1::TForm1(const Services& services, QString exe_dir, QWidget* parent)
    : QWidget(parent), services_(services), exe_dir_(std::move(exe_dir)) {
  const SettingsFileChoice settings =
      ChooseSettingsFile(exe_dir_, QProcessEnvironment::systemEnvironment());
  ini_path_ = settings.path;
  if (!settings.warning.isEmpty()) qWarning("tickwell: %s", qPrintable(settings.warning));
  setWindowTitle(QStringLiteral("ポコリン"));
  ws::MakeToolWindow(this);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, ToQColor(cl3DDkShadow));
  setPalette(pal);
  CreateComponents();
  // The button's monitor is "the screen" of every window.
  services_.screens.SetAnchor(this);
  WatchMonitors();
  services_.desktop.WatchForeground([this](WindowHandle w) { ForegroundChanged(w); });
  LoadState();
}

TForm1::~TForm1() {
  services_.desktop.WatchForeground({});
  // The hint is a top-level window of its own; it goes with the button.
  delete date_hint;
  delete help_window;
}

void TForm1::CreateComponents() {
  Panel_daiza = new TPanel(this, clMoneyGreen);
  Image4 = new TImage(Panel_daiza);
  Panel0 = new TPanel(Panel_daiza, cl3DDkShadow);
  PaintBox1 = new TPaintBox(Panel0);
  PaintBox1->on_paint = [this](Canvas& c) { PaintBox1Paint(c); };
  Panel1 = new TPanel(Panel0, clBtnFace);
  Image3 = new TImage(Panel1);
  Image3->hide();
  Image1 = new TImage(Panel1);

  Image4->mouse.on_mouse_down = [this](TMouseButton b, TShiftState s, int x, int y) {
    Image4MouseDown(b, s, x, y);
  };
  // The centre pictures swap while an alarm blinks, and a stop during a
  // press hides the one that was pressed; the panel that holds them takes
  // their mouse events, so a release always arrives.
  for (TImage* centre : {Image1, Image3}) centre->setAttribute(Qt::WA_TransparentForMouseEvents);
  Panel1->setCursor(Qt::PointingHandCursor);
  Panel1->setMouseTracking(true);
  Panel1->mouse.on_mouse_move = [this](TShiftState s, int x, int y) { Image1MouseMove(s, x, y); };
  Panel1->mouse.on_mouse_down = [this](TMouseButton b, TShiftState s, int x, int y) {
    Image1MouseDown(b, s, x, y);
  };
  Panel1->mouse.on_mouse_up = [this](TMouseButton b, TShiftState s, int x, int y) {
    Image1MouseUp(b, s, x, y);
  };

  dispatcher_ =
      new AlarmDispatcher(state_, services_.clock, *this,
                          services_.make_player ? services_.make_player() : nullptr,
                          services_.make_wake_timer ? services_.make_wake_timer() : nullptr,
                          services_.make_clock_jumps ? services_.make_clock_jumps() : nullptr, this);
  ConnectDispatcher();

  PopupMenu1 = new QMenu(this);
  // Captions are shown as written: no accelerator letters of their own.
  const auto add_item = [this](const char* caption, void (TForm1::*handler)()) {
    QAction* item = PopupMenu1->addAction(QString::fromUtf8(caption));
    connect(item, &QAction::triggered, this,
            [this, handler] { Guard([this, handler] { (this->*handler)(); }); });
    return item;
  };
  mnutimer = add_item("タイマー...", &TForm1::mnutimerClick);
  mnu_cdntimer = add_item("カウントダウンタイマー...", &TForm1::mnu_cdntimerClick);
  PopupMenu1->addSeparator();
  mnusettei = add_item("設定...", &TForm1::mnusetteiClick);
  mnuonfront = PopupMenu1->addAction(QStringLiteral("常に最前面に表示"));
  mnuonfront->setCheckable(true);
  // The action inverts its own check mark before it reports the click.
  connect(mnuonfront, &QAction::triggered, this, [this] { Guard([this] { OnFrontChosen(); }); });
  PopupMenu1->addSeparator();
  Readmetxt1 = add_item("ヘルプ...", &TForm1::Readmetxt1Click);
  mnu_about = add_item("バージョン情報...", &TForm1::mnu_aboutClick);
  PopupMenu1->addSeparator();
  Exit1 = add_item("終了", &TForm1::Exit1Click);

  // The button, which otherwise never takes the focus, becomes the
  // foreground window while its menu is open, from the tray or the centre:
  // in a Wayland session the menu gets the keyboard only through a window of
  // the program that has the focus.
  connect(PopupMenu1, &QMenu::aboutToShow, this, [this] {
    ws::SetAcceptsFocus(this, true);
    services_.desktop.SetForegroundWindow(static_cast<WindowHandle>(winId()));
  });
  connect(PopupMenu1, &QMenu::aboutToHide, this, [this] { ws::SetAcceptsFocus(this, false); });
}

void TForm1::CreateTrayIcon() {
  if (TrayIcon1) return;
  TrayIcon1 = new QSystemTrayIcon(this);
  TrayIcon1->setIcon(QIcon(QPixmap::fromImage(art::ProgramIcon())));
  TrayIcon1->setToolTip(QStringLiteral("ポコリン"));
  TrayIcon1->setContextMenu(PopupMenu1);
  connect(TrayIcon1, &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) {
            switch (reason) {
              case QSystemTrayIcon::Trigger:
              case QSystemTrayIcon::DoubleClick:
                TrayIcon1MouseDown(TMouseButton::mbLeft, ssLeft, 0, 0);
                break;
              case QSystemTrayIcon::MiddleClick:
                TrayIcon1MouseDown(TMouseButton::mbMiddle, ssMiddle, 0, 0);
                break;
              default:
                break;
            }
          });
  // Without a notification area the program runs without the icon; one that
  // appears later (a panel started after the program at login) takes it in.
  TrayIcon1->show();
}

// ---------------------------------------------------------------------------
// Start-up and shut-down

void TForm1::LoadState() {
  ButtonPlacement placement;
  LoadSettings(IniPath(), exe_dir_, state_, placement);
  move(placement.left, placement.top);
  mnuonfront->setChecked(placement.onfront);
  state_.alarms[0].one = true;
  state_.alarms[0].onset = false;
  state_.showing.alarm_shown = false;
  state_.showing.countdown_preview = false;
  // Alarms ring from here on, under the start-up message boxes too.
  dispatcher_->Start();
}

void TForm1::FormCreate() {
  collecting_messages_ = true;
  if (!QFileInfo::exists(state_.facepath))
    Message(QStringLiteral("設定した文字盤用画像ファイルが見つかりません"));

  KeepOnScreen();

  BuildButton();
  ws::SetTopMost(this, true);

  services_.random.Seed(static_cast<std::uint64_t>(services_.clock.Now() * kMsPerDay));
  const QDate today = ToQDateTime(services_.clock.Now()).date();
  effect_day = today.dayOfWeek() == Qt::Sunday || services_.random.Next(2) == 0;

  DrawTimerMarks();
  collecting_messages_ = false;
}

void TForm1::Message(const QString& text) {
  if (collecting_messages_)
    startup_messages_ << text;
  else
    services_.messages.ShowMessage(text);
}

void TForm1::CompleteStartup() {
  // The tray icon is drawn and may ask the desktop bus for a notification
  // area; the button shows without waiting for that.
  CreateTrayIcon();
  ShowStartupMessages();
}

void TForm1::ShowStartupMessages() {
  const QStringList texts = std::exchange(startup_messages_, {});
  for (const QString& text : texts) services_.messages.ShowMessage(text);
}

void TForm1::FormCloseQuery() {
  // A settings file that cannot be written must not keep the program from
  // closing: the error goes to the hook, which shows it at once, and the
  // window closes anyway.
  ErrorHook::ShowAtOnce();
  SyncPosition();
  Guard([this] { WriteShutdown(IniPath(), state_, y(), x()); });
}

void TForm1::closeEvent(QCloseEvent* e) {
  if (!shut_down_) {
    shut_down_ = true;
    dispatcher_->Shutdown();
    FormCloseQuery();
    if (TrayIcon1) TrayIcon1->hide();
  }
  e->accept();
  if (on_closed) on_closed();
}

// ---------------------------------------------------------------------------
// The button

void TForm1::BuildButton() {
  const int S = state_.button_size;
  resize(S + 2, S + 2);
  Panel_daiza->setGeometry(0, 0, S, S);
  Image4->setGeometry(0, 0, S, S);
  ws::SetEllipticShape(this, {QRect(0, 0, S, S), QRect(1, 1, S, S)});
  ws::SetEllipticShape(Panel_daiza, {QRect(0, 0, S, S)});

  const int P = static_cast<int>(std::trunc(S * 2.0 / 3.0 + 0.5));
  const int o = static_cast<int>(std::trunc(S / 6.0 + 0.5));
  Panel0->setGeometry(o, o, P, P);
  PaintBox1->setGeometry(0, 0, P, P);
  SetRestingLayout();
  ws::SetEllipticShape(Panel0, {QRect(0, 0, P, P)});

  LoadButtonPicture(
      Image1, state_.button_path, datafile::kCentre,
      QStringLiteral(
          "設定したボタン中央部画像ファイルが見つからないので、デフォルトのものを使います"));
  LoadButtonPicture(
      Image3, state_.alarm_path, datafile::kAlarm,
      QStringLiteral(
          "設定したアラーム用ボタン画像ファイルが見つからないので、デフォルトのものを使います"));
  LoadButtonPicture(
      Image4, state_.daiza_path, datafile::kPedestal,
      QStringLiteral(
          "設定したボタン台座用画像ファイルが見つからないので、デフォルトのものを使います"));

  MakeCentre32Bit();
}

void TForm1::MakeCentre32Bit() {
  // The "T" mark is drawn into the centre picture itself.
  if (!Image1->Picture().isNull())
    Image1->SetPicture(Image1->Picture().convertToFormat(QImage::Format_RGB32));
}

void TForm1::LoadButtonPicture(TImage* image, const QString& path, const char* default_file,
                               const QString& message) {
  if (QFileInfo::exists(path)) {
    // A file that exists but cannot be decoded keeps the previous picture.
    image->LoadFromFile(path);
    return;
  }
  const QString fallback = DataFilePath(exe_dir_, QString::fromUtf8(default_file));
  if (QFileInfo::exists(fallback)) {
    Message(message);
    image->LoadFromFile(fallback);
  }
}

QString TForm1::DataDir() const { return ::DataDir(exe_dir_); }

void TForm1::ReloadCentrePicture() {
  if (!QFileInfo::exists(state_.button_path)) return;
  if (Image1->LoadFromFile(state_.button_path)) MakeCentre32Bit();
}

void TForm1::DrawTimerMarks() {
  QImage& pic = Image1->Picture();
  if (pic.isNull()) return;
  for (const Talarm& slot : state_.alarms) {
    if (slot.onset) DrawTimerMark(pic, state_.color_tmark);
  }
  Image1->update();
}

void TForm1::PaintBox1Paint(Canvas& c) {
  // The canvas has the box's device pixels: every inset and pen grows with
  // the screen's scale.
  const int W = c.Width();
  const int H = c.Height();
  const double scale = c.Image().devicePixelRatio();
  const auto px = [scale](int n) { return static_cast<int>(std::lround(n * scale)); };
  const int one = std::max(1, px(1)), two = px(2), three = px(3);
  c.SetBrushClear();
  c.SetPen(cl3DDkShadow, one);
  c.Arc(one, one, W - one, H - one, W - one, one, one, H - one);
  c.SetPen(clGray, one);
  c.Arc(two, two, W - two, H - two, W - two, two, two, H - two);
  c.SetPen(clWhite, one);
  c.Arc(two, two, W - one, H - one, two, H - one, W - one, two);
  c.SetPen(cl3DLight, one);
  c.Arc(three, three, W - two, H - two, three, H - two, W - two, three);
}

void TForm1::PlaceCentre(const QRect& box) {
  Panel1->setGeometry(box);
  ws::SetEllipticShape(Panel1, {QRect(QPoint(0, 0), box.size())});
  Image1->setGeometry(0, 0, box.width(), box.height());
  Image3->setGeometry(0, 0, box.width(), box.height());
}

void TForm1::SetRestingLayout() { PlaceCentre(QRect(0, 0, Panel0->width(), Panel0->height())); }

// The centre shrinks by two pixels on every side and the sunken ring shows.
void TForm1::SetPressedLayout() {
  PlaceCentre(QRect(2, 2, Panel0->width() - 4, Panel0->height() - 4));
}

bool TForm1::AlarmPictureShows() const { return !Image3->isHidden(); }

void TForm1::mnuonfrontClick() { mnuonfront->trigger(); }

void TForm1::OnFrontChosen() {
  WriteOnFront(IniPath(), mnuonfront->isChecked());
  ws::SetTopMost(this, mnuonfront->isChecked());
}

void TForm1::Exit1Click() { close(); }

void TForm1::SetClockForm(TForm2* form2) {
  clock_form_ = form2;
  clock_window_ = form2;
}

void TForm1::ApplyTopMostRule() { SetTopMost(OnFront()); }

bool TForm1::OnFront() const { return mnuonfront->isChecked(); }

void TForm1::SetTopMost(bool on) { ws::SetTopMost(this, on); }

void TForm1::StartDrag(TShiftState shift, QPoint global_press) {
  if (!(shift & ssLeft)) return;
  if (ws::StartInteractiveMove(this)) return;
  follow_mouse_ = true;
  drag_offset_ = global_press - pos();
}

void TForm1::FormMouseDown(TMouseButton, TShiftState shift, int x, int y) {
  StartDrag(shift, mapToGlobal(QPoint(x, y)));
}

void TForm1::Image4MouseDown(TMouseButton, TShiftState shift, int x, int y) {
  StartDrag(shift, Image4->mapToGlobal(QPoint(x, y)));
}

void TForm1::mousePressEvent(QMouseEvent* e) {
  FormMouseDown(ButtonFromEvent(e), ShiftFromEvent(e), e->position().toPoint().x(),
                e->position().toPoint().y());
}

void TForm1::mouseMoveEvent(QMouseEvent* e) {
  // Presses on the pedestal picture reach the window too when the child does
  // not take them, so the follow-the-mouse drag is handled here for both.
  if (follow_mouse_ && (e->buttons() & Qt::LeftButton))
    move(e->globalPosition().toPoint() - drag_offset_);
}

void TForm1::mouseReleaseEvent(QMouseEvent*) { follow_mouse_ = false; }

// ---------------------------------------------------------------------------
// Press and hold

void TForm1::Image1MouseMove(TShiftState, int, int) {
  hover_foreground = services_.desktop.ForegroundWindow();
}

void TForm1::ForegroundChanged(WindowHandle w) {
  // A window activated from the keyboard, or one that opens and takes the
  // focus, while the mouse stays put on the centre: no move tells of it.
  if (Panel1->underMouse()) hover_foreground = w;
}

void TForm1::Image1MouseDown(TMouseButton, TShiftState shift, int, int) {
  // The menu and the date tooltip are placed from the window's position.
  SyncPosition();
  if (shift & ssRight) {
    if (AlarmPictureShows() || (shift & ssLeft)) return;
    PopupMenu1->popup(QPoint(x() + 50, y() + 50));
    return;
  }
  shift_at_press = services_.desktop.ShiftDown();
  saved_foreground = hover_foreground;
  SetPressedLayout();
  if (shift & ssLeft) ShowDateHint();
  // The pressed layout and the date are painted before the clock opens,
  // here and now: no event is handled inside the press, so a release that
  // arrived together with it (a tap, a click on a busy machine) is handled
  // after the press has shown the clock, and hides it.
  repaint();
  if (date_hint) date_hint->repaint();
  ws::FlushWindowSystem();
  if (dispatcher_->Ringing() && dispatcher_->StopGuardPasses()) dispatcher_->StopAlarm();
  if (clock_window_ && !clock_window_->isVisible()) ShowClockWindow();
  ApplyTopMostRule();
}

void TForm1::ShowDateHint() {
  delete date_hint;
  const QString text =
      DateHint::DateText(ToQDateTime(services_.clock.Now()).date(), QLocale::system());
  date_hint = new DateHint(this, text);
  const QFontMetrics fm(DateHint::HintFont());
  const int w = fm.horizontalAdvance(text) + 6;
  const int h = fm.height() + 3;
  const int cx = static_cast<int>(std::trunc(Image4->width() / 2.0)) + x();
  int top = y() - h - 5;
  if (top < services_.screens.ScreenRect().top()) top = y() + height();
  const int half = static_cast<int>(std::trunc(w / 2.0));
  date_hint->ShowAt(QRect(QPoint(cx - half, top), QPoint(cx + half - 1, top + h - 1)),
                    services_.screens.ScreenRect());
}

void TForm1::Image1MouseUp(TMouseButton, TShiftState, int, int) {
  if (AlarmPictureShows()) return;
  last_release_time = services_.clock.Now();
  last_release_boot_ms = services_.clock.BoottimeMs();
  shift_at_press = false;
  SetRestingLayout();
  if (clock_window_) clock_window_->hide();
  state_.showing.alarm_shown = false;
  if (saved_foreground) services_.desktop.SetForegroundWindow(saved_foreground);
  if (date_hint) {
    delete date_hint;
    date_hint = nullptr;
  }
}

void TForm1::ShowClockWindow() {
  state_.showing.show_effect = effect_day && services_.random.Next(5) == 0;
  // Timed on a clock that the wall clock's setting leaves alone and that
  // runs on through a suspend: a clock set back makes no press quick, and a
  // press after the machine slept is not quick either.
  FacePress press;
  press.countdown_armed = state_.alarms[0].onset;
  press.houhou = state_.houhou;
  press.shift = shift_at_press;
  press.since_release_ms =
      last_release_boot_ms ? services_.clock.BoottimeMs() - *last_release_boot_ms : -1;
  press.previous_countdown = state_.showing.show_countdown;
  press.countdown_fired = dispatcher_->CountdownFired();
  state_.showing.show_countdown = ShowsCountdownFace(press);
  if (clock_window_) clock_window_->show();
  dispatcher_->CountdownFaceShown();
}

// ---------------------------------------------------------------------------
// What the alarm dispatcher shows

bool TForm1::ClockWindowHidden() const { return clock_window_ && !clock_window_->isVisible(); }

void TForm1::ConnectDispatcher() {
  // Slot 0 fired: the countdown dialog closes if it shows.
  connect(dispatcher_, &AlarmDispatcher::ringBegan, this, [this](int slot) {
    if (slot == 0 && countdown_dialog_ && countdown_dialog_->isVisible()) countdown_dialog_->close();
  });
  connect(dispatcher_, &AlarmDispatcher::clockWantedForRing, this,
          [this] { OpenClockWindowForAlarm(); });
  connect(dispatcher_, &AlarmDispatcher::blinkChanged, this, &TForm1::ShowBlink);
  connect(dispatcher_, &AlarmDispatcher::ringStopped, this, [this](bool hide_clock) {
    if (hide_clock && clock_window_) clock_window_->hide();
  });
  // A ring-once slot was disarmed: the "T" mark is drawn again.
  connect(dispatcher_, &AlarmDispatcher::slotDisarmed, this, [this] {
    ReloadCentrePicture();
    DrawTimerMarks();
  });
}

void TForm1::OpenClockWindowForAlarm() {
  ShowClockWindow();
  if (clock_window_) ws::SetTopMost(clock_window_, true);
}

void TForm1::ShowBlink(bool alarm_picture) {
  Image3->setVisible(alarm_picture);
  Image1->setVisible(!alarm_picture);
  repaint();
}

void TForm1::StopRingWithoutClock() {
  if (!dispatcher_->Ringing() || !dispatcher_->StopGuardPasses()) return;
  dispatcher_->StopAlarm();
  if (clock_window_) clock_window_->hide();
  state_.showing.alarm_shown = false;
}

void TForm1::TrayIcon1MouseDown(TMouseButton, TShiftState, int, int) {
  StopRingWithoutClock();
  services_.desktop.SetForegroundWindow(static_cast<WindowHandle>(winId()));
  // An open dialog has no taskbar entry: the tray icon finds it again.
  ws::BringModalDialogForward();
}

void TForm1::PressUnderModalWindow(const ws::BlockedPress& press) {
  const bool stopping_button = press.button == Qt::LeftButton || press.button == Qt::MiddleButton;
  // The tray icon's window is the toolkit's own; the icon is known by the
  // place it has on the screen.
  const bool on_tray = press.window && press.window != this && press.window != clock_window_ &&
                       TrayIcon1 && TrayIcon1->isVisible() &&
                       TrayIcon1->geometry().contains(press.global);
  if (on_tray && stopping_button) {
    TrayIcon1MouseDown(
        press.button == Qt::LeftButton ? TMouseButton::mbLeft : TMouseButton::mbMiddle,
        press.button == Qt::LeftButton ? ssLeft : ssMiddle, 0, 0);
    return;
  }
  if (press.window == this && stopping_button) {
    const QPoint at = Panel1->mapFrom(this, press.position);
    if (Panel1->rect().contains(at) && ws::InsideShape(Panel1, at)) StopRingWithoutClock();
  }
  // The right press that would open the menu, and every other press, only
  // finds the dialog again.
  ws::BringModalDialogForward();
}

void TForm1::KeepOnScreen() {
  // The button stays where it is as long as some part of it lies on a
  // monitor (small and negative positions too); otherwise it goes onto the
  // nearest monitor, 50 pixels in from the edge it lay beyond.
  const int side = state_.button_size + 2;
  const QPoint place = ws::KeepOnMonitors(QRect(pos(), QSize(side, side)), services_.screens.Monitors());
  if (place != pos()) move(place);
}

void TForm1::MonitorsChanged() {
  SyncPosition();
  KeepOnScreen();
}

void TForm1::WatchMonitors() {
  // A monitor unplugged (or rearranged) while the program runs can take the
  // button with it. A new arrangement reaches the toolkit as a burst of
  // screens removed and added, so the button is looked at once the burst is
  // over, and brought back onto a remaining monitor if it lies on none.
  monitors_settled_ = new QTimer(this);
  monitors_settled_->setSingleShot(true);
  monitors_settled_->setInterval(kMonitorsSettleMs);
  connect(monitors_settled_, &QTimer::timeout, this, [this] { MonitorsChanged(); });
  const auto recheck = [this] { monitors_settled_->start(); };
  const auto watch = [this, recheck](QScreen* screen) {
    connect(screen, &QScreen::geometryChanged, this, recheck);
  };
  for (QScreen* screen : QGuiApplication::screens()) watch(screen);
  connect(qApp, &QGuiApplication::screenAdded, this, [watch, recheck](QScreen* screen) {
    watch(screen);
    recheck();
  });
  connect(qApp, &QGuiApplication::screenRemoved, this, recheck);
}

void TForm1::SyncPosition() {
  const QPoint real = ws::ScreenPosition(this);
  if (real != pos()) move(real);
}

void TForm1::BringToFront() {
  show();
  raise();
  services_.desktop.SetForegroundWindow(static_cast<WindowHandle>(winId()));
}
