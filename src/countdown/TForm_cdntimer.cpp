// SPDX-License-Identifier: GPL-3.0-or-later
#include "countdown/TForm_cdntimer.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <algorithm>

#include "core/ButtonHost.h"
#include "core/Settings.h"
#include "core/SharedState.h"
#include "countdown/CdnDial.h"
#include "face/CountdownFace.h"
#include "platform/Canvas.h"
#include "platform/Clock.h"
#include "platform/Controls.h"
#include "platform/ExceptionHook.h"
#include "platform/SpeedButton.h"
#include "platform/SpinEdit.h"
#include "platform/WindowServices.h"

namespace {

constexpr int kClientWidth = 361;
constexpr int kClientHeight = 209;
constexpr int kMaxHours = 12;
constexpr int kTickMs = 500;
// The longest countdown: 12 hours 59 minutes.
constexpr int kMaxDurationSeconds = 12 * 3600 + 59 * 60;

}  // namespace

TForm_cdntimer::TForm_cdntimer(SharedState& state, Clock& clock, ButtonHost& host,
                               const Screens& screens, QWidget* parent)
    : QDialog(parent), state_(state), clock_(clock), host_(host), screens_(screens) {
  setWindowTitle(QStringLiteral("カウントダウンタイマー設定"));
  // A fixed dialog border: a caption with the close box, no resizing, no
  // minimise or maximise.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(kClientWidth, kClientHeight);
  setFont(DialogFont());
  BuildControls();
  CentreOnScreen();
}

TForm_cdntimer::~TForm_cdntimer() = default;

void TForm_cdntimer::BuildControls() {
  // Each handler runs guarded: an error (a settings file that cannot be
  // written) ends the handler and goes to the application's error hook.
  const auto guarded = [this](void (TForm_cdntimer::*handler)()) {
    return [this, handler] { Guard([this, handler] { (this->*handler)(); }); };
  };

  Image1 = new TImage(this);
  Image1->setGeometry(16, 44, 120, 120);
  Image1->setAccessibleName(QStringLiteral("残り時間"));

  // The digits in a face that has a bold of its own (the Japanese Gothic
  // has none).
  QFont bold = QApplication::font();
  bold.setBold(true);
  bold.setPixelSize(16);
  SpinEdit1 = new TSpinEdit(this);
  SpinEdit1->setFont(bold);
  SpinEdit1->SetRange(0, kMaxHours);
  SpinEdit1->SetValue(0);
  SpinEdit1->setGeometry(156, 20, 58, 30);
  // The field itself carries the name too: a screen reader stops on it.
  SpinEdit1->setAccessibleName(QStringLiteral("時間"));
  SpinEdit1->Editor()->setAccessibleName(QStringLiteral("時間"));
  Label1 = new QLabel(QStringLiteral("時間"), this);
  Label1->setGeometry(218, 20, 34, 30);
  Label1->setBuddy(SpinEdit1);

  SpinEdit2 = new TSpinEdit(this);
  SpinEdit2->setFont(bold);
  SpinEdit2->SetRange(-1, 60);
  SpinEdit2->SetValue(1);
  SpinEdit2->setGeometry(258, 20, 58, 30);
  SpinEdit2->setAccessibleName(QStringLiteral("分"));
  SpinEdit2->Editor()->setAccessibleName(QStringLiteral("分"));
  Label2 = new QLabel(QStringLiteral("分"), this);
  Label2->setGeometry(320, 20, 30, 30);
  Label2->setBuddy(SpinEdit2);
  // Set after the initial values, as the form's own loading does.
  SpinEdit1->on_change = guarded(&TForm_cdntimer::SpinEdit1Change);
  SpinEdit2->on_change = guarded(&TForm_cdntimer::SpinEdit1Change);

  btnop = new QPushButton(QStringLiteral("オプション▼"), this);
  btnop->setGeometry(156, 72, 100, 28);
  btnop->setAutoDefault(false);
  connect(btnop, &QPushButton::clicked, this, guarded(&TForm_cdntimer::btnopClick));

  btn_1 = new TSpeedButton(QStringLiteral("スタート"), 1, this);
  btn_1->setGeometry(156, 118, 62, 32);
  btn_1->on_click = guarded(&TForm_cdntimer::btn_1Click);
  btn_2 = new TSpeedButton(QStringLiteral("ストップ"), 1, this);
  btn_2->setGeometry(220, 118, 62, 32);
  btn_2->on_click = guarded(&TForm_cdntimer::btn_2Click);
  btn_2->SetDown(true);
  btn_3 = new QPushButton(QStringLiteral("リセット"), this);
  btn_3->setGeometry(287, 118, 62, 32);
  btn_3->setAutoDefault(false);
  connect(btn_3, &QPushButton::clicked, this, guarded(&TForm_cdntimer::btn_3Click));

  BitBtn1 = new QPushButton(QStringLiteral("閉じる(&C)"), this);
  BitBtn1->setAccessibleName(QStringLiteral("閉じる"));
  BitBtn1->setGeometry(269, 167, 80, 30);
  connect(BitBtn1, &QPushButton::clicked, this, &QWidget::close);

  // The keyboard goes through the dialog as it reads: duration, Start,
  // Stop, Reset, options, Close.
  QWidget* const order[] = {SpinEdit1, SpinEdit2, btn_1, btn_2, btn_3, btnop, BitBtn1};
  for (std::size_t i = 1; i < std::size(order); ++i) QWidget::setTabOrder(order[i - 1], order[i]);

  Timer1 = new QTimer(this);
  Timer1->setInterval(kTickMs);
  connect(Timer1, &QTimer::timeout, this, guarded(&TForm_cdntimer::Timer1Timer));
}

void TForm_cdntimer::CentreOnScreen() {
  const int frame_height = kClientHeight + ws::CaptionHeight(this);
  move(screens_.CentredOnScreen(QSize(kClientWidth, frame_height)));
}

void TForm_cdntimer::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) Guard([this] { FormShow(); });
}

void TForm_cdntimer::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  // Nobody sees the dial of a hidden dialog; the next showing computes it
  // afresh.
  if (!event->spontaneous()) Timer1->stop();
}

void TForm_cdntimer::done(int result) {
  Guard([this] { FormCloseQuery(); });
  QDialog::done(result);
}

int TForm_cdntimer::SpinHours() const { return std::clamp(SpinEdit1->Value(), 0, kMaxHours); }

int TForm_cdntimer::SpinMinutes() const { return std::clamp(SpinEdit2->Value(), 0, 59); }

void TForm_cdntimer::SetStoppedControls(bool stopped) {
  SpinEdit1->setEnabled(stopped);
  SpinEdit2->setEnabled(stopped);
  btn_3->setEnabled(stopped);
}

void TForm_cdntimer::TakeRemainingTime() {
  const RemainingTime r = CountdownRemaining(state_.alarms[0].time, clock_.Now());
  remain_hh = static_cast<std::uint16_t>(r.hours);
  remain_mm = static_cast<std::uint16_t>(r.minutes);
  remain_ss = static_cast<std::uint16_t>(r.seconds);
}

void TForm_cdntimer::Redraw() { DrawCdnDial(remain_hh, remain_mm, remain_ss); }

void TForm_cdntimer::FormShow() {
  BitBtn1->setFocus();
  if (state_.alarms[0].onset) {
    SetStoppedControls(false);
    btn_1->SetDown(true);
    Timer1->start();
    TakeRemainingTime();
  } else {
    SetStoppedControls(true);
    btn_2->SetDown(true);
    remain_hh = static_cast<std::uint16_t>(SpinHours());
    remain_mm = static_cast<std::uint16_t>(SpinMinutes());
    remain_ss = 0;
    Timer1->stop();
  }
  Redraw();
  // The last started duration. A hand-edited file may hold anything: the
  // values are kept within 0..12 hours and 0..59 minutes (text or nothing
  // gives 0 hours 1 minute).
  int hours = 0;
  int minutes = 1;
  ReadCountdownDuration(host_.IniPath(), &hours, &minutes);
  SpinEdit1->SetValue(std::clamp(hours, 0, kMaxHours));
  SpinEdit2->SetValue(std::clamp(minutes, 0, 59));
}

void TForm_cdntimer::btn_1Click() {
  Talarm& countdown = state_.alarms[0];
  if (countdown.onset) return;
  countdown.onset = true;
  SetStoppedControls(false);
  if (isVisible()) Timer1->start();
  // What is left after a clock that was set back can exceed the longest
  // countdown; it never runs longer.
  const int seconds = std::min(remain_hh * 3600 + remain_mm * 60 + remain_ss, kMaxDurationSeconds);
  countdown.time = AddSeconds(TimeOfDay(clock_.Now()), seconds);
  host_.AlarmsChanged();
  // The file keeps the spin values, not the remainder a resumed countdown
  // runs with; the running state is not stored.
  // The countdown runs whatever the file does.
  try {
    WriteCountdownDuration(host_.IniPath(), state_, SpinHours(), SpinMinutes());
  } catch (const IniWriteError& e) {
    throw IniWriteError(
        QStringLiteral("カウントダウンを開始しましたが、時間を設定ファイルに保存できませんでした。"), e);
  }
}

void TForm_cdntimer::btn_2Click() {
  state_.alarms[0].onset = false;
  host_.AlarmsChanged();
  SetStoppedControls(true);
  // The dial keeps the time left at the last tick: the next Start resumes
  // from it.
  Timer1->stop();
}

void TForm_cdntimer::btn_3Click() {
  if (state_.alarms[0].onset) return;
  remain_hh = static_cast<std::uint16_t>(SpinHours());
  remain_mm = static_cast<std::uint16_t>(SpinMinutes());
  remain_ss = 0;
  Redraw();
}

void TForm_cdntimer::SpinEdit1Change() {
  if (state_.alarms[0].onset) return;
  // Minutes wrap without carrying into the hours; setting the value runs
  // this handler again with the wrapped value.
  const int minutes = SpinEdit2->Value();
  if (minutes >= 60) {
    SpinEdit2->SetValue(0);
  } else if (minutes < 0) {
    SpinEdit2->SetValue(59);
  }
  remain_hh = static_cast<std::uint16_t>(SpinHours());
  remain_mm = static_cast<std::uint16_t>(SpinMinutes());
  remain_ss = 0;
  Redraw();
}

void TForm_cdntimer::Timer1Timer() {
  if (!state_.alarms[0].onset) {
    // Stopped from elsewhere (the alarm's stop disarms the slot): nothing
    // more to redraw until the next Start or showing.
    Timer1->stop();
    return;
  }
  TakeRemainingTime();
  Redraw();
}

void TForm_cdntimer::btnopClick() {
  // Unrolls upwards from the options button's height, over this dialog.
  if (show_options) show_options(0, QPoint(x() + 50, y() + btnop->y()));
}

void TForm_cdntimer::FormCloseQuery() {
  // The reload wipes any mark drawn before, so afterwards the button carries
  // the mark exactly while some slot is armed.
  host_.ReloadCentrePicture();
  host_.DrawTimerMarks();
}

void TForm_cdntimer::DrawCdnDial(int hours, int minutes, int seconds) {
  // At the device pixels of the dialog's screen; the picture control shows
  // it at the control's size.
  const double ratio = ws::DeviceRatio(Image1);
  const int d = static_cast<std::uint16_t>(ws::DevicePixels(Image1->height(), Image1) / 2);
  QImage bitmap(2 * d, 2 * d, QImage::Format_RGB32);
  {
    Canvas canvas(bitmap);
    PaintCdnDial(canvas, state_, hours, minutes, seconds, ratio);
  }
  QImage& picture = Image1->Picture();
  const QSize device(ws::DevicePixels(Image1->width(), Image1), 2 * d);
  if (picture.size() != device) {
    picture = QImage(device, QImage::Format_RGB32);
    picture.fill(ToQColor(clBtnFace));
  }
  {
    QPainter painter(&picture);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, bitmap);
  }
  Image1->setAccessibleDescription(QStringLiteral("%1:%2:%3")
                                       .arg(hours)
                                       .arg(minutes, 2, 10, QLatin1Char('0'))
                                       .arg(seconds, 2, 10, QLatin1Char('0')));
  Image1->update();
}
