// SPDX-License-Identifier: GPL-3.0-or-later
#include "alarms/TForm3.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>
#include <optional>

#include "alarms/AlarmDial.h"
#include "alarms/Tform_aop.h"
#include "core/ButtonHost.h"
#include "core/Settings.h"
#include "core/SharedState.h"
#include "platform/Canvas.h"
#include "platform/ExceptionHook.h"
#include "platform/SpeedButton.h"
#include "platform/SpinEdit.h"
#include "platform/WindowServices.h"

namespace {

const QString kSetButNotSaved =
    QStringLiteral("アラームは設定しましたが、設定ファイルに保存できませんでした。");

constexpr int kPanelWidth = 329;
constexpr int kPanelHeight = 113;
constexpr int kRightColumn = 344;
// Indexed by (N - 1) / 2, so that slots 1 and 2 share the top row, 3 and 4 the middle one, 5 and 6
// the bottom one.
constexpr int kRowTops[] = {0, 120, 240};
constexpr int kOptionsButtonTop = 72;
constexpr int kTimerMs = 100;

constexpr TColor kArmed = clCream;
constexpr TColor kReleased = clBtnFace;
constexpr TColor kMorningLabel = clSkyBlue;
constexpr TColor kAfternoonLabel = clTeal;

void SetTextColor(QWidget* w, TColor color) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::WindowText, ToQColor(color));
  w->setPalette(pal);
}

}  // namespace

// The base class paints first, since the edge lies over its outermost pixels. The grey lines start
// at 1, which leaves the top right and bottom left corners white.
void TAlarmPanel::paintEvent(QPaintEvent* e) {
  TPanel::paintEvent(e);
  // A raised edge, so that a released panel stands out from the dialog.
  QPainter p(this);
  const int w = width(), h = height();
  p.setPen(Qt::white);
  p.drawLine(0, 0, w - 1, 0);
  p.drawLine(0, 0, 0, h - 1);
  p.setPen(ToQColor(clGray));
  p.drawLine(1, h - 1, w - 1, h - 1);
  p.drawLine(w - 1, 1, w - 1, h - 1);
}

TForm3::TForm3(SharedState& state, const Services& services, ButtonHost& host, Tform_aop& form_aop,
               QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      state_(state),
      services_(services),
      host_(host),
      form_aop_(form_aop) {
  setObjectName(QStringLiteral("Form3"));
  setWindowTitle(QStringLiteral("タイマー設定"));
  setModal(true);
  setFont(DialogFont());
  QPalette pal = palette();
  pal.setColor(QPalette::Window, ToQColor(kReleased));
  setPalette(pal);
  setFixedSize(kClientWidth, kClientHeight);
  // The controls have to exist before the timer starts: its handler writes to Label21.
  BuildControls();
  Timer1 = new QTimer(this);
  Timer1->setInterval(kTimerMs);
  connect(Timer1, &QTimer::timeout, this, &TForm3::Timer1Timer);
  Timer1->start();
}

TForm3::~TForm3() = default;

void TForm3::BuildControls() {
  // Panels and their controls are indexed by slot number from 1. Slot 0, the countdown, has no
  // panel here.
  for (int N = 1; N <= 6; ++N) BuildPanel(N);

  Label21 = new QLabel(this);
  QFont big = font();
  big.setPixelSize(20);
  big.setBold(true);
  Label21->setFont(big);
  Label21->setAutoFillBackground(true);
  Label21->move(6, 372);
  QPalette lp = Label21->palette();
  lp.setColor(QPalette::Window, ToQColor(kMorningLabel));
  Label21->setPalette(lp);

  btnok =
      new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
  btnok->setGeometry(468, 370, 94, 30);
  btnok->setDefault(true);
  btncancel = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                              QStringLiteral("キャンセル"), this);
  btncancel->setGeometry(572, 370, 94, 30);
  // A push button in a dialog is auto-default: with the focus on it, Enter would press it instead
  // of OK.
  btncancel->setAutoDefault(false);
  // btnokClick can throw, and an exception must not travel through Qt's signal delivery, hence the
  // Guard.
  connect(btnok, &QPushButton::clicked, this, [this] { Guard([this] { btnokClick(); }); });
  // Times and arming live in the controls until OK, so closing this way leaves those of the slots
  // as they were; the next FormShow loads the controls from them again.
  connect(btncancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm3::BuildPanel(int N) {
  auto* panel = new TAlarmPanel(this, kReleased);
  Panel[N] = panel;
  panel->setObjectName(QStringLiteral("Panel%1").arg(N));
  panel->setGeometry(N % 2 == 1 ? 0 : kRightColumn, kRowTops[(N - 1) / 2], kPanelWidth,
                     kPanelHeight);

  auto* set = new TSpeedButton(QStringLiteral("セット"), N, panel);
  set->setGeometry(8, 20, 64, 32);
  auto* off = new TSpeedButton(QStringLiteral("解除"), N, panel);
  off->setGeometry(8, 58, 64, 32);
  for (TSpeedButton* b : {set, off}) {
    b->tag = N;
    // Both buttons share one handler, which looks at the state of btn_set[N] and not at which of
    // the two was clicked.
    b->on_click = [this, b] { btn_set1Click(b->tag); };
  }
  btn_set[N] = set;
  btn_off[N] = off;

  auto* image = new TImage(panel);
  image->setGeometry(78, 5, kDialSize, kDialSize);
  image->setAccessibleName(QStringLiteral("アラーム%1の時刻").arg(N));
  Image[N] = image;
  auto* label = new QLabel(panel);
  QFont bold = font();
  bold.setBold(true);
  label->setFont(bold);
  label->setGeometry(179, 89, 24, 16);
  ampm[N] = label;

  // Hour and minute fields start at -1, so showing the stored time is a
  // change that the handlers see.
  auto* h = new TSpinEdit(panel);
  h->setGeometry(200, 8, 44, 24);
  // One step beyond 0..23 at either end: stepping past midnight gives 24 or -1, which hspin1Change
  // turns into 0 or 23. The minute's -1..60 serves mspin1Change in the same way.
  h->SetRange(-1, 24);
  h->SetText(QStringLiteral("-1"));
  h->Editor()->setAccessibleName(QStringLiteral("時"));
  auto* hl = new QLabel(QStringLiteral("時"), panel);
  hl->setGeometry(247, 8, 14, 24);
  auto* m = new TSpinEdit(panel);
  m->setGeometry(264, 8, 44, 24);
  m->SetRange(-1, 60);
  m->SetText(QStringLiteral("-1"));
  m->Editor()->setAccessibleName(QStringLiteral("分"));
  auto* ml = new QLabel(QStringLiteral("分"), panel);
  ml->setGeometry(311, 8, 14, 24);
  h->tag = m->tag = N;
  // Connected only after the initial -1 is in both fields, because the handlers read hspin[N] and
  // mspin[N], which are filled in just below.
  h->on_change = [this, h] { hspin1Change(h->tag); };
  m->on_change = [this, m] { mspin1Change(m->tag); };
  hspin[N] = h;
  mspin[N] = m;

  auto* now = new QPushButton(QStringLiteral("現在時刻にする"), panel);
  now->setGeometry(200, 40, 122, 26);
  now->setAutoDefault(false);
  connect(now, &QPushButton::clicked, this, [this, N] { BitBtn1Click(N); });
  BitBtn[N] = now;
  auto* options = new QPushButton(QStringLiteral("オプション▼"), panel);
  options->setGeometry(200, kOptionsButtonTop, 122, 26);
  options->setAutoDefault(false);
  connect(options, &QPushButton::clicked, this,
          [this, N] { Guard([this, N] { Btn_alarmop1Click(N); }); });
  Btn_alarmop[N] = options;
}

void TForm3::showEvent(QShowEvent* event) {
  // A spontaneous show comes from the window system, such as a restore after minimising. Loading
  // the slots again then would discard what the user has entered.
  if (!event->spontaneous()) {
    move(services_.screens.CentredOnScreen(size()));
    FormShow();
    // Fills in the current time at once instead of at the timer's next tick.
    Timer1Timer();
  }
  QDialog::showEvent(event);
}

// Loads the slots into the controls in two passes. The panel colours come first, because setting
// the fields runs the change handlers, and those draw the dials on the panel's colour.
void TForm3::FormShow() {
  for (int N = 1; N <= 6; ++N) {
    const bool armed = state_.alarms[static_cast<std::size_t>(N)].onset;
    (armed ? btn_set[N] : btn_off[N])->SetDown(true);
    Panel[N]->SetColor(armed ? kArmed : kReleased);
  }
  for (int N = 1; N <= 6; ++N) {
    int h = 0, m = 0, s = 0, ms = 0;
    DecodeTime(state_.alarms[static_cast<std::size_t>(N)].time, &h, &m, &s, &ms);
    hspin[N]->SetValue(h);
    mspin[N]->SetValue(m);
  }
}

void TForm3::hspin1Change(int N) {
  TSpinEdit* h = hspin[N];
  // Each test reads the field afresh: every setting runs this handler again.
  if (h->Value() == 24) h->SetValue(0);
  if (h->Value() == -1) h->SetValue(23);
  // For a typed hour beyond the range: 30 becomes 6.
  if (h->Value() > 24) h->SetValue(h->Value() % 24);
  DrawDial(N, h->Value(), mspin[N]->Value());
}

// Carries between minute and hour. From 23:59 one step up gives minute 60, which becomes 0 and
// sets the hour to 24, and hspin1Change makes that 0. From 0:00 one step down gives 23:59 by the
// same path.
void TForm3::mspin1Change(int N) {
  TSpinEdit* m = mspin[N];
  TSpinEdit* h = hspin[N];
  if (m->Value() == 60) {
    m->SetValue(0);
    h->SetValue(h->Value() + 1);
  }
  if (m->Value() == -1) {
    m->SetValue(59);
    h->SetValue(h->Value() - 1);
  }
  DrawDial(N, h->Value(), m->Value());
}

// Changes the display only; the slot itself is armed or released by btnokClick. The dial is drawn
// again because its picture contains the panel's colour.
void TForm3::btn_set1Click(int N) {
  Panel[N]->SetColor(btn_set[N]->Down() ? kArmed : kReleased);
  DrawDial(N, hspin[N]->Value(), mspin[N]->Value());
}

void TForm3::BitBtn1Click(int N) {
  int h = 0, m = 0, s = 0, ms = 0;
  DecodeTime(services_.clock.Now(), &h, &m, &s, &ms);
  hspin[N]->SetValue(h);
  // The next full minute, as the current one has already begun and would next fall due tomorrow.
  // The hour is set first so that the carry adds to it: at 23:59 the minute is set to 60 and the
  // fields end at 0:00.
  mspin[N]->SetValue(m + 1);
}

void TForm3::Timer1Timer() {
  int h = 0, m = 0, s = 0, ms = 0;
  DecodeTime(services_.clock.Now(), &h, &m, &s, &ms);
  // The long time format: hours without a leading zero, minutes, seconds.
  const QString time = QStringLiteral("%1:%2:%3")
                           .arg(h)
                           .arg(m, 2, 10, QLatin1Char('0'))
                           .arg(s, 2, 10, QLatin1Char('0'));
  Label21->setText(QStringLiteral(" (現在時刻 ") + time + QStringLiteral(") "));
  // No layout manages the label, so it has to be fitted to the text, whose width changes with the
  // hour's digits.
  Label21->adjustSize();
  const bool morning = h < 12;
  QPalette pal = Label21->palette();
  pal.setColor(QPalette::Window, ToQColor(morning ? kMorningLabel : kAfternoonLabel));
  pal.setColor(QPalette::WindowText, ToQColor(morning ? clBlack : clWhite));
  Label21->setPalette(pal);
}

void TForm3::btnokClick() {
  // Enter presses OK while a field may still hold what was typed (a minute
  // of 75): each field is brought into its range first, as leaving it would,
  // and its change handler carries as usual.
  for (int N = 1; N <= 6; ++N) {
    // Minute before hour, since its carry can push the hour out of range: 23 with a typed 75 is
    // clamped to 60, then carried to 0:00.
    mspin[N]->ClampToRange();
    hspin[N]->ClampToRange();
  }
  // The slots take the user's choice for this run whatever the file does.
  for (int N = 1; N <= 6; ++N) {
    Talarm& a = state_.alarms[static_cast<std::size_t>(N)];
    // The handlers leave 0..23 and 0..59; folding keeps a time of day even
    // for a text that was never through them.
    const int h = ((hspin[N]->Value() % 24) + 24) % 24;
    const int m = ((mspin[N]->Value() % 60) + 60) % 60;
    a.onset = btn_set[N]->Down();
    a.time = EncodeTime(h, m, 0);
  }
  std::optional<IniWriteError> not_saved;
  try {
    WriteAlarmTimes(host_.IniPath(), state_);
  } catch (const IniWriteError& e) {
    // Kept rather than thrown here, so that a failed save does not skip the calls below.
    not_saved.emplace(kSetButNotSaved, e);
  }
  // Has to follow the writes to the slots: the dispatcher sleeps until its next wake-up, or
  // without end while nothing is armed, and this makes it look at the new times.
  host_.AlarmsChanged();
  host_.ReloadCentrePicture();
  host_.DrawTimerMarks();
  accept();
  // Said once the dialog has closed: the alarms are set, the file is not.
  if (not_saved) throw *not_saved;
}

// Opens the options form near the slot's panel. Panel positions count from the client area, so the
// caption height is added to the frame's top. The form starts below the panel in the upper two
// rows (113 and 233), and 10 pixels above the options button in the bottom row (240 + 72 - 10 =
// 302).
void TForm3::Btn_alarmop1Click(int N) {
  const int c = ws::CaptionHeight(this);
  const QRect frame = frameGeometry();
  const int left = frame.x() + (N % 2 == 1 ? 5 : 335);
  int below = 0;
  if (N <= 2) {
    below = Panel[1]->y() + Panel[1]->height();
  } else if (N <= 4) {
    below = Panel[3]->y() + Panel[3]->height();
  } else {
    below = Panel[5]->y() + Btn_alarmop[5]->y() - 10;
  }
  // Set before exec(), which does not return until the form is closed.
  form_aop_.slot = N;
  form_aop_.move(left, frame.y() + c + below);
  form_aop_.exec();
}

// Draws the dial from the values passed in and the panel's present colour, so a caller that
// changes the colour has to do so first. The hour also selects the label beside the dial and its
// colour.
void TForm3::DrawDial(int N, int hour, int minute) {
  const DialFace f = DialFaceFor(hour);
  ampm[N]->setText(f.label);
  SetTextColor(ampm[N], f.face);
  // At the device pixels of the panel's screen; the picture control shows
  // it at the dial's size.
  const int side = ws::DevicePixels(kDialSize, Image[N]);
  QImage picture(side, side, QImage::Format_RGB32);
  {
    // The inner scope ends the canvas before the picture is handed to the control.
    Canvas canvas(picture);
    PaintAlarmDial(canvas, state_, Panel[N]->Color(), hour, minute);
  }
  Image[N]->SetPicture(picture);
}
