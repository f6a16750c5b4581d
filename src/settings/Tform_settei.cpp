// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/Tform_settei.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <algorithm>

#include "core/ButtonHost.h"
#include "core/Settings.h"
#include "core/SharedState.h"
#include "core/TimerMark.h"
#include "face/TForm2.h"
#include "platform/Controls.h"
#include "platform/ExceptionHook.h"
#include "platform/MessageService.h"
#include "platform/PictureFile.h"
#include "platform/WindowServices.h"
#include "settings/TForm_color.h"

// Runs the settings dialog as a live editor: most handlers write a choice straight into the shared
// state, and the clock window previews several of them. The constructor builds the controls,
// connects them and only then loads the state, because loading relies on the handlers. FormCreate
// first backs up the look and the clock's place. OK writes the look to the settings file and has
// the host rebuild the button; closing goes through done(), whose FormClose puts the backup back
// unless OK ran to its end.
const QString Tform_settei::kPictureDialogTitle = QStringLiteral("画像ファイルの指定");
const QString Tform_settei::kPictureFilter = QStringLiteral("ビットマップ (*.bmp)");

namespace {

// Designed 353 x 389, kept within 120 x 60 .. 355 x 395, at the top left.
constexpr QSize kDesignSize(353, 389);
constexpr QSize kMinSize(120, 60);
constexpr QSize kMaxSize(355, 395);
constexpr QPoint kDesignPos(2, -3);
constexpr int kFontPx = 12;

// The clock slider counts half the diameter: its 100..300 reads as 200..600 pixels in the label,
// and the design value 200 as 400.
constexpr int kClockMin = 100, kClockMax = 300, kClockDesign = 200;
// The button slider counts the whole diameter, so its label shows the value as it is.
constexpr int kButtonMin = 10, kButtonMax = 70, kButtonDesign = 60;
// Where the not-found message of the dial picture shows.
constexpr QPoint kDialMessagePos(10, 400);

// A group's font colour shows in its caption and in the controls inside it.
void SetGroupFontColor(QGroupBox* group, TColor color) {
  QPalette pal = group->palette();
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    // The Disabled colour group is left alone, so a button that RadioGroup1Click disables keeps
    // the style's greyed text whatever colour the group is given.
    pal.setColor(QPalette::Active, role, ToQColor(color));
    pal.setColor(QPalette::Inactive, role, ToQColor(color));
  }
  group->setPalette(pal);
}

QPushButton* MakeButton(QWidget* parent, const char* caption, int x, int y, int w, int h = 26) {
  auto* b = new QPushButton(QString::fromUtf8(caption), parent);
  b->setGeometry(x, y, w, h);
  return b;
}

QLabel* MakeLabel(QWidget* parent, const char* caption, int x, int y, int w, int h = 18) {
  auto* l = new QLabel(QString::fromUtf8(caption), parent);
  l->setGeometry(x, y, w, h);
  return l;
}

QGroupBox* MakeGroup(QWidget* parent, const char* caption, int x, int y, int w, int h) {
  auto* g = new QGroupBox(QString::fromUtf8(caption), parent);
  g->setGeometry(x, y, w, h);
  return g;
}

QSlider* MakeTrackBar(QWidget* parent, int min, int max, int design, int tick, int x, int y,
                      int w) {
  auto* t = new QSlider(Qt::Horizontal, parent);
  // The range goes before the value: a new slider spans 0..99 and would clamp a design value of
  // 200 to 99.
  t->setRange(min, max);
  t->setValue(design);
  t->setTickPosition(QSlider::TicksBelow);
  t->setTickInterval(tick);
  t->setSingleStep(1);
  t->setPageStep(tick);
  t->setGeometry(x, y, w, 32);
  return t;
}

QLineEdit* MakePathEdit(QWidget* parent, int x, int y, int w) {
  auto* e = new QLineEdit(parent);
  // The user cannot type a path; it changes only through the file dialogs and FormCreate.
  e->setReadOnly(true);
  e->setGeometry(x, y, w, 24);
  return e;
}

// The empty preview's caption, small enough to show whole inside the disc.
void FitCaption(QWidget* panel, int size) {
  // Found by the object name that BuildButtonPage gives it; with another name there the size would
  // silently stay as it was.
  auto* caption = panel->findChild<QLabel*>(QStringLiteral("caption"));
  if (!caption) return;
  QFont f = caption->font();
  // A quarter of the disc, held within 6..12 pixels: a disc of 60 gives 15 and so 12, one of 40
  // gives 10, one of 10 gives 2 and so 6.
  f.setPixelSize(std::clamp(size / 4, 6, 12));
  caption->setFont(f);
}

void CaretBeforeLast(QLineEdit* edit) {
  // Seven characters put the cursor at 6, which brings the end of a long path, with the file name,
  // into view. Empty text would give -1 and is held at 0.
  edit->setCursorPosition(std::max(0, static_cast<int>(edit->text().size()) - 1));
}

}  // namespace

Tform_settei::Tform_settei(SharedState& state, ButtonHost& host, TForm2& clock, TForm_color& color,
                           MessageService& messages, const Screens& screens, QWidget* parent)
    : QDialog(parent),
      state_(state),
      host_(host),
      clock_(clock),
      color_(color),
      messages_(messages),
      screens_(screens) {
  setWindowTitle(QStringLiteral("設定"));
  // A title bar with the close box only; resizable within its limits.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  QFont f = font();
  f.setPixelSize(kFontPx);
  setFont(f);
  setMinimumSize(kMinSize);
  setMaximumSize(kMaxSize);
  resize(kDesignSize);
  // The designed place, at the top-left corner of the button's monitor.
  move(screens_.ScreenRect().topLeft() + kDesignPos);
  // The order matters. Connect needs the controls to exist, and FormCreate counts on connected
  // handlers to enable the right buttons and to load the dial picture for the stored choice.
  BuildControls();
  Connect();
  FormCreate();
  // The keyboard starts on the clock size, the first control of the page.
  TrackBar1->setFocus();
}

Tform_settei::~Tform_settei() = default;

// ---------------------------------------------------------------------------
// Controls

void Tform_settei::BuildControls() {
  PageControl1 = new QTabWidget(this);
  PageControl1->setGeometry(4, 4, 345, 342);
  PageControl1->addTab(BuildClockPage(), QStringLiteral("時計部分"));
  PageControl1->addTab(BuildButtonPage(), QStringLiteral("ボタン部分"));
  PageControl1->addTab(BuildCountdownPage(), QStringLiteral("カウントダウンタイマー"));
  // Nothing is connected yet, so PageControl1Change does not run for this page; FormCreate shows
  // the clock itself.
  PageControl1->setCurrentIndex(0);

  btn_ok = MakeButton(this, "OK", 180, 354, 80, 28);
  btn_ok->setDefault(true);
  btn_cancel = MakeButton(this, "キャンセル", 266, 354, 80, 28);
}

QWidget* Tform_settei::BuildClockPage() {
  // Made without a parent; addTab in BuildControls takes ownership, as it does for the other two
  // pages.
  auto* page = new QWidget;
  QGroupBox* size_group = MakeGroup(page, "時計の直径", 6, 4, 325, 64);
  TrackBar1 = MakeTrackBar(size_group, kClockMin, kClockMax, kClockDesign, 15, 10, 22, 216);
  TrackBar1->setAccessibleName(QStringLiteral("時計の直径"));
  Label1 = MakeLabel(size_group, "400", 232, 28, 32);
  Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  MakeLabel(size_group, "ピクセル", 268, 28, 52);

  RadioGroup1 = MakeGroup(page, "文字盤の絵どっち？", 6, 74, 130, 70);
  RadioGroup1Items = new QButtonGroup(RadioGroup1);
  const char* kinds[] = {"通常", "ビットマップ"};
  for (int i = 0; i < 2; ++i) {
    auto* r = new QRadioButton(QString::fromUtf8(kinds[i]), RadioGroup1);
    r->setGeometry(12, 22 + 22 * i, 110, 20);
    // The button's id is the facepic value it stands for: 0 for the drawn dial, 1 for the picture.
    // RadioGroup1Index returns this id.
    RadioGroup1Items->addButton(r, i);
  }

  GroupBox7 = MakeGroup(page, "使用する画像", 142, 74, 189, 70);
  Edit4 = MakePathEdit(GroupBox7, 8, 28, 126);
  Button4 = MakeButton(GroupBox7, "変更", 138, 27, 44);

  QGroupBox* hands = MakeGroup(page, "針の色", 6, 150, 325, 60);
  Button_hh = MakeButton(hands, "時針", 10, 24, 72);
  Button_mm = MakeButton(hands, "分針", 88, 24, 72);
  Button_ss = MakeButton(hands, "秒針", 166, 24, 72);
  Button_jiku = MakeButton(hands, "中軸", 244, 24, 72);

  GroupBox3 = MakeGroup(page, "文字盤の色", 6, 216, 325, 60);
  Button_ban = MakeButton(GroupBox3, "全体", 10, 24, 72);
  Button_memori = MakeButton(GroupBox3, "目盛(中)", 88, 24, 72);
  Button_waku_out = MakeButton(GroupBox3, "枠(外)", 166, 24, 72);
  Button_waku_in = MakeButton(GroupBox3, "枠(内)", 244, 24, 72);
  return page;
}

QWidget* Tform_settei::BuildButtonPage() {
  auto* page = new QWidget;
  QGroupBox* size_group = MakeGroup(page, "直径", 6, 4, 214, 64);
  TrackBar2 = MakeTrackBar(size_group, kButtonMin, kButtonMax, kButtonDesign, 10, 10, 22, 124);
  TrackBar2->setAccessibleName(QStringLiteral("直径"));
  Label_b = MakeLabel(size_group, "60", 138, 28, 20);
  Label_b->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  MakeLabel(size_group, "ピクセル", 160, 28, 50);

  QGroupBox* tmark = MakeGroup(page, "Tマークの色", 226, 4, 105, 64);
  tmark->setToolTip(QStringLiteral("タイマーセットマークの色の変更"));
  Button_tmark = MakeButton(tmark, "変更", 16, 26, 72);

  QGroupBox* pictures = MakeGroup(page, "使用する画像", 6, 74, 325, 236);
  // A row holds the addresses of the dialog's own member pointers, so that one loop can create the
  // controls and fill in the named members.
  struct Row {
    const char* label;
    QLineEdit** edit;
    QPushButton** button;
    TPanel** panel;
    TImage** image;
    int top, panel_left, panel_size;
  };
  // The panel sizes are those of the design button size: 60 for the base, and 60 * 4 / 6 = 40 for
  // the two smaller pictures, the same ratio as in SetPreviewSizes.
  const Row rows[] = {
      {"台座用ビットマップ", &Edit1, &Button1, &Panel1, &Image1, 20, 246, 60},
      {"ボタン中央部用ビットマップ", &Edit2, &Button2, &Panel2, &Image2, 98, 258, 40},
      {"アラーム用ビットマップ", &Edit3, &Button3, &Panel3, &Image3, 164, 258, 40},
  };
  for (const Row& row : rows) {
    MakeLabel(pictures, row.label, 10, row.top, 200);
    *row.edit = MakePathEdit(pictures, 10, row.top + 20, 180);
    *row.button = MakeButton(pictures, "変更", 194, row.top + 19, 44);
    // The panel's caption shows while no picture covers it.
    // A shade darker than the page, so that the empty disc shows.
    auto* panel = new TPanel(pictures, cl3DLight);
    panel->setGeometry(row.panel_left, row.top, row.panel_size, row.panel_size);
    auto* caption = new QLabel(QStringLiteral("(File?)"), panel);
    caption->setObjectName(QStringLiteral("caption"));
    caption->setAlignment(Qt::AlignCenter);
    caption->setGeometry(0, 0, row.panel_size, row.panel_size);
    // Created after the caption and so stacked above it, which lets a loaded picture cover the
    // "(File?)" text.
    auto* image = new TImage(panel);
    image->setGeometry(0, 0, row.panel_size, row.panel_size);
    image->setAccessibleName(QString::fromUtf8(row.label));
    FitCaption(panel, row.panel_size);
    *row.panel = panel;
    *row.image = image;
  }
  return page;
}

QWidget* Tform_settei::BuildCountdownPage() {
  auto* page = new QWidget;
  QGroupBox* colours = MakeGroup(page, "配色", 6, 4, 325, 96);
  btn_cdhh = MakeButton(colours, "時間", 10, 24, 96);
  btn_cdmm = MakeButton(colours, "分", 114, 24, 96);
  btn_cdss = MakeButton(colours, "秒", 218, 24, 96);
  btn_cdsp = MakeButton(colours, "区切り部分", 10, 58, 96);
  btn_cdbk = MakeButton(colours, "背景色", 114, 58, 96);

  QGroupBox* method = MakeGroup(page, "カウントダウンの表示方法", 6, 106, 325, 150);
  rbhouhou1 = new QRadioButton(QStringLiteral("SHIFTを押しながらボタン押し"), method);
  rbhouhou1->setGeometry(12, 24, 300, 20);
  rbhouhou2 = new QRadioButton(QStringLiteral("時計が消えてから３秒以内にボタン押し"), method);
  rbhouhou2->setGeometry(12, 48, 300, 20);
  // The three radio buttons share one parent, and Qt keeps such buttons exclusive without a button
  // group.
  rbhouhou3 = new QRadioButton(QStringLiteral("上と逆"), method);
  rbhouhou3->setGeometry(12, 72, 300, 20);
  MakeLabel(method, "ボタン押しでカウントダウン表示", 32, 96, 280);
  MakeLabel(method, "ボタンを離して３秒以内にもう一度ボタン", 32, 114, 280);
  MakeLabel(method, "を押すと時計表示", 32, 132, 280);
  return page;
}

void Tform_settei::Connect() {
  // Every handler ends at the first error, which goes to the error hook.
  const auto on = [this](auto* sender, auto signal, void (Tform_settei::*handler)()) {
    // The lambda takes no arguments, so signals that carry a value, such as valueChanged(int) or
    // clicked(bool), fit handlers without parameters; a handler reads the value from its control.
    connect(sender, signal, this,
            [this, handler] { Guard([this, handler] { (this->*handler)(); }); });
  };
  // Sliders and radio buttons report only real changes, from the user or
  // from code.
  on(TrackBar1, &QSlider::valueChanged, &Tform_settei::TrackBar1Change);
  on(TrackBar2, &QSlider::valueChanged, &Tform_settei::TrackBar2Change);
  // A change of choice reports twice, once for the button that goes off and once for the one that
  // comes on. Only the second runs the handler, by which time the group already names the new
  // button.
  connect(RadioGroup1Items, &QButtonGroup::idToggled, this, [this](int, bool checked) {
    if (checked) Guard([this] { RadioGroup1Click(); });
  });
  // One handler serves all three buttons. Qt unchecks the old button before the new one reports,
  // so rbhouhou1Click finds a single button checked.
  for (QRadioButton* rb : {rbhouhou1, rbhouhou2, rbhouhou3}) {
    connect(rb, &QRadioButton::toggled, this, [this](bool checked) {
      if (checked) Guard([this] { rbhouhou1Click(); });
    });
  }
  on(Button4, &QPushButton::clicked, &Tform_settei::Button4Click);
  on(Button1, &QPushButton::clicked, &Tform_settei::Button1Click);
  on(Button2, &QPushButton::clicked, &Tform_settei::Button2Click);
  on(Button3, &QPushButton::clicked, &Tform_settei::Button3Click);
  on(Button_mm, &QPushButton::clicked, &Tform_settei::Button_mmClick);
  on(Button_hh, &QPushButton::clicked, &Tform_settei::Button_hhClick);
  on(Button_ss, &QPushButton::clicked, &Tform_settei::Button_ssClick);
  on(Button_jiku, &QPushButton::clicked, &Tform_settei::Button_jikuClick);
  on(Button_ban, &QPushButton::clicked, &Tform_settei::Button_banClick);
  on(Button_memori, &QPushButton::clicked, &Tform_settei::Button_memoriClick);
  on(Button_waku_out, &QPushButton::clicked, &Tform_settei::Button_waku_outClick);
  on(Button_waku_in, &QPushButton::clicked, &Tform_settei::Button_waku_inClick);
  on(Button_tmark, &QPushButton::clicked, &Tform_settei::Button_tmarkClick);
  on(btn_cdhh, &QPushButton::clicked, &Tform_settei::btn_cdhhClick);
  on(btn_cdmm, &QPushButton::clicked, &Tform_settei::btn_cdmmClick);
  on(btn_cdss, &QPushButton::clicked, &Tform_settei::btn_cdssClick);
  on(btn_cdsp, &QPushButton::clicked, &Tform_settei::btn_cdspClick);
  on(btn_cdbk, &QPushButton::clicked, &Tform_settei::btn_cdbkClick);
  on(PageControl1, &QTabWidget::currentChanged, &Tform_settei::PageControl1Change);
  // OK closes the dialog also when its handler ends early.
  connect(btn_ok, &QPushButton::clicked, this, [this] {
    // When the handler fails before it sets ok_pressed, accept() still leads to FormClose, which
    // then puts the old look back as if the dialog had been cancelled.
    Guard([this] { btn_okClick(); });
    accept();
  });
  connect(btn_cancel, &QPushButton::clicked, this, [this] {
    Guard([this] { btn_cancelClick(); });
    reject();
  });
}

// ---------------------------------------------------------------------------
// Creation and the live preview

void Tform_settei::FormCreate() {
  // Taken before anything else, since the setValue and setChecked calls below run handlers that
  // write to the state and can already change the clock.
  backup_.look = state_;
  backup_.clock_top = clock_.y();
  backup_.clock_left = clock_.x();

  // A size off the design position runs the size handler.
  TrackBar1->setValue(state_.tokei_size);
  // Needed when the stored size is the design value 200: the slider does not move then and no
  // handler sets the label. A stored 350 is clamped to 300, which the handler has written back to
  // the state by now, so the label reads 600.
  Label1->setText(QString::number(state_.tokei_size * 2));

  Edit1->setText(state_.daiza_path);
  Edit2->setText(state_.button_path);
  Edit3->setText(state_.alarm_path);

  TrackBar2->setValue(state_.button_size);
  Label_b->setText(QString::number(state_.button_size));

  const int b = state_.button_size;
  // Multiplied before it is divided, as whole numbers: 50 gives 200 / 6 = 33, whereas 4 / 6 on its
  // own would be 0.
  const int s = b * 4 / 6;
  // TrackBar2Change shapes the panels too, but it does not run when the stored size is the design
  // value 60.
  ws::SetEllipticShape(Panel1, {QRect(0, 0, b, b)});
  ws::SetEllipticShape(Panel2, {QRect(0, 0, s, s)});
  ws::SetEllipticShape(Panel3, {QRect(0, 0, s, s)});

  // A picture that cannot be read leaves its preview empty ("(File?)"); the
  // failure goes to the error hook and the creation goes on.
  const std::pair<QLineEdit*, TImage*> previews[] = {
      {Edit1, Image1}, {Edit2, Image2}, {Edit3, Image3}};
  for (const auto& [edit, image] : previews) {
    // A path that names no file is passed over without a message; only a file that exists but
    // cannot be loaded reaches the error hook.
    if (QFileInfo::exists(edit->text()))
      Guard([&] { image->SetPicture(LoadPictureFile(edit->text())); });
  }
  for (QLineEdit* edit : {Edit1, Edit2, Edit3}) CaretBeforeLast(edit);

  // Filled in before the radio group is set, because RadioGroup1Click looks for the file named in
  // this field.
  Edit4->setText(state_.facepath);
  CaretBeforeLast(Edit4);

  // The group starts with nothing selected, so 0 and 1 both run its handler.
  SetRadioGroup1Index(state_.facepic > 1 ? 1 : state_.facepic);

  // The dial choice is kept as the radio group has settled it (a kind
  // other than 0 and 1 from the file has become 1).
  backup_.look.facepic = state_.facepic;
  backup_.look.facepath = state_.facepath;

  if (state_.houhou == kHouhouShift) {
    rbhouhou1->setChecked(true);
  } else if (state_.houhou == kHouhouQuickRepress) {
    rbhouhou2->setChecked(true);
  } else {
    // Takes in whatever stored value is neither of the two above; the handler then writes
    // kHouhouReverse to the state, so the state holds one of the three known values from here on.
    rbhouhou3->setChecked(true);
  }

  ok_pressed = false;
  ShowClockPreview();
}

// Gives -1 while no button is checked.
int Tform_settei::RadioGroup1Index() const { return RadioGroup1Items->checkedId(); }

void Tform_settei::SetRadioGroup1Index(int i) {
  if (QAbstractButton* button = RadioGroup1Items->button(i)) {
    button->setChecked(true);
    return;
  }
  // No item: clear the selection without running the handler.
  if (QAbstractButton* checked = RadioGroup1Items->checkedButton()) {
    // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted for the
    // moment. The toggle reports false, which the connection in Connect ignores.
    RadioGroup1Items->setExclusive(false);
    checked->setChecked(false);
    RadioGroup1Items->setExclusive(true);
  }
}

void Tform_settei::ShowClockPreview() { clock_.show(); }

void Tform_settei::TrackBar1Change() {
  const int p = TrackBar1->value();
  Label1->setText(QString::number(p * 2));
  state_.tokei_size = p;
  // The face of the new size at once, rather than a blank disc until the
  // next tick.
  clock_.PreviewSize(p);
}

void Tform_settei::SetPreviewSizes(int p) {
  // Whole-number division again: the largest size, 70, gives 280 / 6 = 46.
  const int s = p * 4 / 6;
  const std::pair<TPanel*, int> panels[] = {{Panel1, p}, {Panel2, s}, {Panel3, s}};
  for (const auto& [panel, size] : panels) {
    panel->resize(size, size);
    // The direct children are the caption and the picture, and both fill the panel. No layout does
    // this for them, so they would keep the old size.
    for (QWidget* child : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      child->setGeometry(0, 0, size, size);
    // The ellipse is given as a fixed rectangle and does not follow a resize, so it is set anew
    // for each size.
    ws::SetEllipticShape(panel, {QRect(0, 0, size, size)});
    FitCaption(panel, size);
  }
}

void Tform_settei::TrackBar2Change() {
  const int p = TrackBar2->value();
  state_.button_size = p;
  Label_b->setText(QString::number(p));
  // The desktop button itself changes only when OK rebuilds it.
  SetPreviewSizes(p);
}

void Tform_settei::RadioGroup1Click() {
  // Switches between the drawn dial and the picture. Only the controls that matter for the choice
  // stay enabled: the file button for a picture, the two dial colours for the drawn dial. The two
  // rim colours stay available with both.
  if (RadioGroup1Index() == 0) {
    state_.facepic = 0;
    // An empty image takes the dial picture away, so this has to come before the face is drawn
    // anew.
    clock_.SetDialPicture(QImage());
    clock_.PreviewFace();
    Button4->setEnabled(false);
    SetGroupFontColor(GroupBox7, clGray);
    SetGroupFontColor(GroupBox3, clBlack);
    Button_ban->setEnabled(true);
    Button_memori->setEnabled(true);
    return;
  }
  state_.facepic = 1;
  Button4->setEnabled(true);
  SetGroupFontColor(GroupBox7, clBlack);
  SetGroupFontColor(GroupBox3, clGray);
  Button_ban->setEnabled(false);
  Button_memori->setEnabled(false);
  // The test reads the field and the load reads the state; both hold the same path, since
  // FormCreate and Button4Click set them together. Whoever changes one must change the other.
  if (QFileInfo::exists(Edit4->text())) {
    // A file that cannot be read ends the handler here. The choice and the controls have switched
    // by then, and the clock keeps the dial picture it had.
    clock_.SetDialPicture(LoadPictureFile(state_.facepath));
  } else {
    // The choice stays on the picture, so that the user can name another file. The message can
    // appear while the dialog is still being constructed, because FormCreate runs this handler for
    // a stored choice of 1.
    messages_.ShowMessageAt(QStringLiteral("文字盤用画像ファイル") +
                                QFileInfo(Edit4->text()).fileName() +
                                QStringLiteral("が見つかりません。\n設定しなおしてください。"),
                            kDialMessagePos);
  }
}

// ---------------------------------------------------------------------------
// Pictures

QString Tform_settei::InitialDir(const QString& path) const {
  const QString dir = QFileInfo(path).path();
  // A picture at /a/b/c.bmp opens the file dialog in /a/b as long as that folder exists; an empty
  // path or a vanished folder falls back to the host's data folder.
  if (!path.isEmpty() && QFileInfo(dir).isDir()) return dir;
  return host_.DataDir();
}

void Tform_settei::PrepPictureDialog() {
  // The file dialog must not hide behind the button.
  host_.SetTopMost(false);
}

void Tform_settei::RestoreButtonZOrder() { host_.ApplyTopMostRule(); }

void Tform_settei::PictureRow(QLineEdit* edit, TImage* image) {
  // Changes only the field and the preview. The state's three picture paths wait until btn_okClick
  // copies them from the fields, unlike the dial picture, which Button4Click puts into the state
  // at once.
  PrepPictureDialog();
  const QString chosen = messages_.AskOpenFileName(
      {kPictureDialogTitle, kPictureFilter, InitialDir(edit->text()), {}});
  // An empty answer means that no file was chosen, and the old path stays.
  if (!chosen.isEmpty()) edit->setText(chosen);
  CaretBeforeLast(edit);
  // The named file is loaded whether or not a new one was chosen; a file
  // that cannot be read ends the handler here, and the button keeps its
  // z-order until the menu command restores it after the dialog.
  image->SetPicture(LoadPictureFile(edit->text()));
  RestoreButtonZOrder();
}

void Tform_settei::Button1Click() { PictureRow(Edit1, Image1); }
void Tform_settei::Button2Click() { PictureRow(Edit2, Image2); }
void Tform_settei::Button3Click() { PictureRow(Edit3, Image3); }

void Tform_settei::Button4Click() {
  PrepPictureDialog();
  const QString chosen = messages_.AskOpenFileName(
      {kPictureDialogTitle, kPictureFilter, InitialDir(Edit4->text()), {}});
  // Without a choice the dial picture is not loaded again, unlike in PictureRow.
  if (!chosen.isEmpty()) {
    Edit4->setText(chosen);
    state_.facepath = Edit4->text();
    // Cleared first, so that a file that cannot be read leaves the clock without a dial picture
    // instead of showing one that no longer matches the path.
    clock_.SetDialPicture(QImage());
    clock_.SetDialPicture(LoadPictureFile(state_.facepath));
  }
  CaretBeforeLast(Edit4);
  RestoreButtonZOrder();
}

// ---------------------------------------------------------------------------
// Colours

void Tform_settei::PickColor(TColor& color) {
  // The reference is to a field of the shared state. exec() returns only when the chooser has
  // closed, so the field keeps its old value while the user is still choosing.
  color_.picked_color = color;
  color_.exec();
  // Cancel leaves picked_color as it was handed in.
  color = color_.picked_color;
}

void Tform_settei::Button_mmClick() { PickColor(state_.color_mm); }
void Tform_settei::Button_hhClick() { PickColor(state_.color_hh); }
void Tform_settei::Button_ssClick() { PickColor(state_.color_ss); }
void Tform_settei::Button_jikuClick() { PickColor(state_.color_jiku); }
void Tform_settei::Button_banClick() { PickColor(state_.color_ban); }
void Tform_settei::Button_memoriClick() { PickColor(state_.color_memori); }
void Tform_settei::Button_waku_outClick() { PickColor(state_.color_waku_out); }
void Tform_settei::Button_waku_inClick() { PickColor(state_.color_waku_in); }
void Tform_settei::btn_cdhhClick() { PickColor(state_.color_cdhh); }
void Tform_settei::btn_cdmmClick() { PickColor(state_.color_cdmm); }
void Tform_settei::btn_cdssClick() { PickColor(state_.color_cdss); }
void Tform_settei::btn_cdspClick() { PickColor(state_.color_cdsp); }
void Tform_settei::btn_cdbkClick() { PickColor(state_.color_cdbk); }

void Tform_settei::Button_tmarkClick() {
  PickColor(state_.color_tmark);
  // The mark on the centre preview, as the button will carry it.
  DrawTimerMark(Image2->Picture(), state_.color_tmark);
  // The mark was drawn into the picture that the preview already holds, not handed over through
  // SetPicture, so the widget is told to repaint.
  Image2->update();
}

void Tform_settei::rbhouhou1Click() {
  if (rbhouhou1->isChecked()) {
    state_.houhou = kHouhouShift;
  } else if (rbhouhou2->isChecked()) {
    state_.houhou = kHouhouQuickRepress;
  } else {
    state_.houhou = kHouhouReverse;
  }
}

void Tform_settei::PageControl1Change() {
  switch (PageControl1->currentIndex()) {
    case 0:
      // The flag is set before the clock is shown, so that it is already in place when the window
      // opens.
      state_.showing.countdown_preview = false;
      clock_.show();
      // Showing another window can take the activation away from the dialog, and this brings it
      // back.
      activateWindow();
      break;
    case 1:
      state_.showing.countdown_preview = false;
      clock_.hide();
      break;
    case 2:
      // Hidden and shown again, it opens anew with the countdown face.
      state_.showing.countdown_preview = true;
      // show() does nothing on a visible window, and the clock is visible when the user comes
      // straight from the first page; hiding it makes the next line a real opening.
      clock_.hide();
      clock_.show();
      activateWindow();
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------
// Closing

void Tform_settei::btn_okClick() {
  state_.tokei_size = TrackBar1->value();
  // The three button pictures reach the state only here. The slider, radio and dial values were
  // written by their handlers already and are read once more from the controls.
  state_.daiza_path = Edit1->text();
  state_.button_path = Edit2->text();
  state_.alarm_path = Edit3->text();
  state_.facepic = RadioGroup1Index();
  state_.facepath = Edit4->text();
  // One replace of the file with every appearance key.
  WriteAppearance(host_.IniPath(), state_);
  // Runs after the state has its final values, and the timer marks are drawn only once the button
  // has been rebuilt.
  host_.BuildButton();
  host_.DrawTimerMarks();
  // Set only when every step above has gone through. If one of them throws, the flag stays false
  // and FormClose puts the backup back.
  ok_pressed = true;
  clock_.hide();
}

// Nothing is undone here: the reject() that follows in Connect leads to done() and FormClose,
// which the title bar's close box reaches as well.
void Tform_settei::btn_cancelClick() {}

void Tform_settei::done(int r) {
  // done() can be called more than once, and the restore must not run again over a state that has
  // moved on since. The backup dates from the constructor, so each showing of the settings wants a
  // new dialog object.
  if (!closed_) {
    closed_ = true;
    // Guarded, so that an error while restoring cannot keep QDialog::done from closing the dialog.
    Guard([this] { FormClose(); });
  }
  QDialog::done(r);
}

void Tform_settei::FormClose() {
  if (!ok_pressed) RestoreSettings();
  // Cleared after OK and Cancel alike; otherwise closing from the countdown page would leave the
  // preview flag on.
  state_.showing.countdown_preview = false;
}

void Tform_settei::RestoreSettings() {
  clock_.hide();
  // Assigns through the base class, so only the appearance part goes back and the rest of the
  // shared state keeps its current values. The settings file and the desktop button need no
  // undoing, since btn_okClick alone changes them.
  static_cast<ClockAppearance&>(state_) = backup_.look;
  clock_.move(backup_.clock_left, backup_.clock_top);
  // Drops the picture tried out in the dialog in any case, also when the old look used the drawn
  // dial or its picture file has gone.
  clock_.SetDialPicture(QImage());
  // A dial picture that cannot be read goes to the error hook; the rest of
  // the close still runs.
  if (state_.facepic == 1 && QFileInfo::exists(state_.facepath))
    Guard([this] { clock_.SetDialPicture(LoadPictureFile(state_.facepath)); });
}
