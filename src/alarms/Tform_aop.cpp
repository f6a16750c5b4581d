// SPDX-License-Identifier: GPL-3.0-or-later
#include "alarms/Tform_aop.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <optional>

#include "core/ButtonHost.h"
#include "core/Settings.h"
#include "core/SharedState.h"
#include "platform/Application.h"
#include "platform/Canvas.h"
#include "platform/Controls.h"
#include "platform/MediaPlayer.h"
#include "platform/MessageService.h"
#include "platform/Pacing.h"
#include "platform/SpinEdit.h"
#include "platform/WindowServices.h"

namespace {

constexpr int kRollStep = 2;
// The unrolling on a real display: about eight screen refreshes.
constexpr int kRollMsOnScreen = 120;

const QString kSoundFilter = QStringLiteral("wave,MIDIファイル (*.wav *.wave *.mid)");

const QString kOptionsSetButNotSaved =
    QStringLiteral("オプションは設定しましたが、設定ファイルに保存できませんでした。");

// What the user is told when a chosen sound file cannot be kept; empty when
// it can.
QString SoundPathRefusal(IniValueFault fault) {
  const QString refused = QStringLiteral("このファイルは選べません（前のファイルのままです）。\n");
  switch (fault) {
    case IniValueFault::None:
      return {};
    case IniValueFault::LineBreak:
      return refused +
             QStringLiteral("ファイルのパスに改行が含まれているため、設定ファイルに保存できません。");
    case IniValueFault::Encoding:
      return refused + QStringLiteral(
                           "ファイルのパスに設定ファイルの文字コードで書けない文字が含まれているため、"
                           "設定ファイルに保存できません。");
    case IniValueFault::TooLong:
      return refused + QStringLiteral("ファイルのパスが長すぎるため、設定ファイルに保存できません"
                                      "（保存できるのは 2047 バイトまでです）。");
  }
  return {};
}

}  // namespace

Tform_aop::Tform_aop(SharedState& state, const Services& services, const ButtonHost& host,
                     QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      state_(state),
      services_(services),
      host_(host),
      mp_(services.make_player()) {
  setObjectName(QStringLiteral("form_aop"));
  setWindowTitle(QStringLiteral("オプション"));
  setModal(true);
  setFont(DialogFont());
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  setAutoFillBackground(true);
  roll_ms = OnScreenMs(kRollMsOnScreen);
  BuildControls();
  resize(kWidth, kRolledHeight);
  FormCreate();
}

Tform_aop::~Tform_aop() {
  if (mp_ && mp_->IsPlaying()) {
    mp_->Stop();
    mp_->Close();
  }
}

void Tform_aop::BuildControls() {
  GroupBox1 = new QGroupBox(QStringLiteral(" アラーム音 "), this);
  GroupBox1->setGeometry(12, 8, 306, 110);
  CheckBox1 = new QCheckBox(QStringLiteral("アラーム音を鳴らす"), GroupBox1);
  CheckBox1->setGeometry(10, 18, 200, 20);
  Label3 = new QLabel(QStringLiteral("使用するwaveファイル"), GroupBox1);
  Label3->setGeometry(12, 40, 200, 16);
  Edit1 = new QLineEdit(GroupBox1);
  Edit1->setGeometry(10, 57, 286, 22);
  Edit1->setReadOnly(true);
  Edit1->setAccessibleName(Label3->text());
  Button1 = new QPushButton(QStringLiteral("変更..."), GroupBox1);
  Button1->setGeometry(10, 82, 80, 24);
  Button2 = new QPushButton(QStringLiteral("試聴"), GroupBox1);
  Button2->setGeometry(96, 82, 70, 24);
  Button3 = new QPushButton(QStringLiteral("ストップ"), GroupBox1);
  Button3->setGeometry(172, 82, 70, 24);

  CheckBox4 = new QCheckBox(QStringLiteral("自動停止 ⇒"), this);
  CheckBox4->setGeometry(22, 124, 96, 22);
  SpinEdit3 = new TSpinEdit(this);
  SpinEdit3->setGeometry(120, 124, 50, 22);
  SpinEdit3->SetRange(1, 60);
  SpinEdit3->SetValue(1);
  Label4 = new QLabel(QStringLiteral("秒間で停止"), this);
  Label4->setGeometry(176, 124, 100, 22);
  SpinEdit3->Editor()->setAccessibleName(Label4->text());
  CheckBox3 = new QCheckBox(QStringLiteral("アラーム時間に時計を自動的に表示"), this);
  CheckBox3->setGeometry(22, 150, 290, 20);
  CheckBox2 = new QCheckBox(QStringLiteral("アラームを止めると、タイマー予約もOFF"), this);
  CheckBox2->setGeometry(22, 172, 290, 20);

  BitBtn1 =
      new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
  BitBtn1->setGeometry(146, 201, 84, 26);
  BitBtn1->setDefault(true);
  BitBtn1->setAutoDefault(true);
  BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                            QStringLiteral("キャンセル"), this);
  BitBtn2->setGeometry(236, 201, 84, 26);
  for (QPushButton* b : {Button1, Button2, Button3, BitBtn2}) b->setAutoDefault(false);

  // Each handler that can fail ends in the error hook, never in the toolkit.
  connect(CheckBox4, &QCheckBox::clicked, this, [this] { CheckBox4Click(); });
  connect(Button1, &QPushButton::clicked, this, [this] { Guard([this] { Button1Click(); }); });
  connect(Button2, &QPushButton::clicked, this, [this] { Guard([this] { Button2Click(); }); });
  connect(Button3, &QPushButton::clicked, this, [this] { Guard([this] { Button3Click(); }); });
  connect(BitBtn1, &QPushButton::clicked, this, [this] { Guard([this] { BitBtn1Click(); }); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
}

// From the first options dialog on, every error that no code catches is
// reported.
void Tform_aop::FormCreate() { ErrorHook::ReportOtherErrors(); }

bool Tform_aop::GrowsUpwards() const { return slot == 0 || slot == 5 || slot == 6; }

void Tform_aop::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (event->spontaneous()) return;
  FormShow();
  const int showing = ++showing_;
  CallWhenExposed(this, [this, showing] {
    if (showing == showing_ && isVisible() && !closing_) Unroll();
  });
}

void Tform_aop::FormShow() {
  resize(kWidth, kRolledHeight);
  const Talarm& a = state_.alarms[static_cast<std::size_t>(slot)];
  CheckBox1->setChecked(a.sound);
  SetSoundPath(a.wavepath);
  CheckBox4->setChecked(a.limit);
  SpinEdit3->SetValue(a.times);
  CheckBox2->setChecked(a.one);
  CheckBox3->setChecked(a.showclock);
  CheckBox4Click();
  if (slot == 0) {
    // The countdown always disarms itself once stopped.
    CheckBox2->hide();
    CheckBox2->setChecked(true);
  } else {
    CheckBox2->show();
  }
}

void Tform_aop::SetSoundPath(const QString& path) {
  sound_path_ = path;
  // The test play button may be pressed: the sound stack loads meanwhile.
  if (mp_) mp_->PrepareFor(path);
  // A line edit lays out its whole text on every paint; a path far beyond
  // what any file system takes would stall the dialog, so only its end is
  // shown (the path itself is kept whole).
  Edit1->setText(path.size() > kShownPathChars ? QStringLiteral("…") + path.right(kShownPathChars)
                                               : path);
  // The caret before the last character keeps the end of a long path in view.
  Edit1->setCursorPosition(std::max(0, static_cast<int>(Edit1->text().size()) - 1));
}

void Tform_aop::RollStep(int dy) {
  QRect g = geometry();
  if (GrowsUpwards()) {
    g.setTop(g.top() - dy);
  } else {
    g.setBottom(g.bottom() + dy);
  }
  setGeometry(g);
  repaint();
  ws::FlushWindowSystem();
  roll_steps.push_back(geometry());
}

void Tform_aop::Unroll() {
  roll_steps.clear();
  repaint();
  PacedSteps pace(roll_ms, (kFullHeight - height()) / kRollStep);
  while (height() < kFullHeight) {
    RollStep(kRollStep);
    pace.Done();
  }
}

void Tform_aop::FormCloseQuery() {
  roll_steps.clear();
  if (isVisible()) {
    PacedSteps pace(roll_ms, (height() - kRolledHeight) / kRollStep);
    while (height() > kRolledHeight) {
      RollStep(-kRollStep);
      pace.Done();
    }
  }
  if (mp_->IsPlaying()) {
    mp_->Stop();
    mp_->Close();
  }
}

void Tform_aop::done(int result) {
  if (!closing_) {
    closing_ = true;
    FormCloseQuery();
    closing_ = false;
  }
  QDialog::done(result);
}

void Tform_aop::paintEvent(QPaintEvent*) {
  QImage picture(size(), QImage::Format_RGB32);
  picture.fill(Qt::white);
  {
    Canvas canvas(picture);
    FormPaint(canvas);
  }
  QPainter(this).drawImage(0, 0, picture);
}

void Tform_aop::FormPaint(Canvas& canvas) {
  // Drawn for the full size: while unrolling, the part shown so far is what
  // the whole dialog has there.
  constexpr int W = kWidth;
  constexpr int H = kFullHeight;
  canvas.SetPen(clBlack, 1);
  canvas.MoveTo(5, 5);
  canvas.LineTo(5, H - 5);
  canvas.LineTo(W - 5, H - 5);
  canvas.LineTo(W - 5, 5);
  canvas.LineTo(5, 5);
  canvas.MoveTo(0, H - 1);
  canvas.LineTo(W - 1, H - 1);
  canvas.LineTo(W - 1, 0);
  canvas.SetPen(cl3DLight, 1);
  canvas.MoveTo(0, H - 2);
  canvas.LineTo(W - 2, H - 2);
  canvas.LineTo(W - 2, 1);
  canvas.LineTo(1, 1);
  canvas.LineTo(1, H - 2);
}

void Tform_aop::CheckBox4Click() {
  const bool on = CheckBox4->isChecked();
  SpinEdit3->setEnabled(on);
  Label4->setEnabled(on);
}

void Tform_aop::Button1Click() {
  const QString& text = sound_path_;
  const QString dir = text.left(text.lastIndexOf(QLatin1Char('/')) + 1);
  const QString start = !dir.isEmpty() && QFileInfo(dir).isDir() ? dir : host_.DataDir();
  const QString chosen = services_.messages.AskOpenFileName(
      {QStringLiteral("ファイルを開く"), kSoundFilter, start, QStringLiteral("wav")});
  if (chosen.isEmpty()) return;
  const QString path = QFileInfo(chosen).absoluteFilePath();
  // A path the settings file would store changed (or not at all) is
  // refused now, rather than the sound going silent after the next start.
  const QString refusal = SoundPathRefusal(CheckSoundPath(host_.IniPath(), path));
  if (!refusal.isEmpty()) {
    services_.messages.ShowError(refusal);
    return;
  }
  SetSoundPath(path);
}

void Tform_aop::Button2Click() {
  const QString& path = sound_path_;
  if (!QFileInfo(path).isFile()) {
    services_.messages.ShowError(QStringLiteral("ファイルが見つかりません"));
    return;
  }
  if (mp_->IsPlaying()) mp_->Stop();
  mp_->Close();
  mp_->SetFileName(path);
  mp_->Open();
  mp_->Play();
}

void Tform_aop::Button3Click() {
  if (!mp_->IsPlaying()) return;
  mp_->Stop();
  mp_->Close();
}

void Tform_aop::BitBtn1Click() {
  // Enter in the seconds field closes the dialog without leaving the field:
  // the value is brought into 1..60 as leaving it would.
  SpinEdit3->ClampToRange();
  Talarm& a = state_.alarms[static_cast<std::size_t>(slot)];
  a.sound = CheckBox1->isChecked();
  a.wavepath = sound_path_;
  a.limit = CheckBox4->isChecked();
  a.times = SpinEdit3->Value();
  a.one = CheckBox2->isChecked();
  a.showclock = CheckBox3->isChecked();
  // The slot takes the options for this run whatever the file does.
  std::optional<IniWriteError> not_saved;
  try {
    WriteAlarmOptions(host_.IniPath(), state_, slot);
  } catch (const IniWriteError& e) {
    not_saved.emplace(kOptionsSetButNotSaved, e);
  }
  accept();
  if (not_saved) throw *not_saved;
}

void Tform_aop::BitBtn2Click() { reject(); }
