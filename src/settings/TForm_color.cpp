// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/TForm_color.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>

#include "platform/ExceptionHook.h"
#include "platform/WindowServices.h"

const std::array<TColor, 21> TForm_color::named_colors = {
    clBlack,  // item 0 is the prompt and has no colour
    clBlack,   clNavy,       clBlue,  clAqua,    clSkyBlue, clTeal,   clGreen,
    clLime,    clMoneyGreen, clOlive, clYellow,  clCream,   clMaroon, clRed,
    clFuchsia, clPurple,     clGray,  clMedGray, clSilver,  clWhite,
};

const std::array<const char*, 21> TForm_color::kColorCaptions = {
    "色名で指定", "黒",       "紺",     "青",       "空",        "スカイブルー", "青緑",
    "緑",         "明るい緑", "薄い緑", "オリーブ", "黄",        "クリーム",     "栗",
    "赤",         "赤紫",     "紫",     "グレー",   "50%グレー", "銀",           "白",
};

namespace {

constexpr int kItemHeight = 18;
constexpr int kListFontPx = 16;
constexpr int kEditFontPx = 21;
// Designed 401 x 241, kept within 120 x 60 .. 400 x 240.
constexpr QSize kColorMinSize(120, 60);
constexpr QSize kColorMaxSize(400, 240);

// Every list item is drawn by the dialog, at the fixed item height.
class NamedColorDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    painter->save();
    painter->setFont(option.font);
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setBrush(option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
    TForm_color::ComboBox1DrawItem(*painter, index.row(), option.rect, selected);
    painter->restore();
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return QSize(QStyledItemDelegate::sizeHint(option, index).width() + 24, kItemHeight);
  }
};

QLabel* MakeStaticText(QWidget* parent, const char* caption) {
  auto* t = new QLabel(QString::fromUtf8(caption), parent);
  t->setAlignment(Qt::AlignCenter);
  t->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  t->setAutoFillBackground(true);
  QPalette pal = t->palette();
  pal.setColor(QPalette::Window, ToQColor(clCream));
  pal.setColor(QPalette::WindowText, Qt::black);
  t->setPalette(pal);
  QFont f = t->font();
  f.setBold(true);
  t->setFont(f);
  return t;
}

}  // namespace

TColorComboBox::TColorComboBox(QWidget* parent) : QComboBox(parent) {
  setItemDelegate(new NamedColorDelegate(this));
}

void TColorComboBox::paintEvent(QPaintEvent*) {
  // The frame and the arrow as the style draws them; the shown item as the
  // list draws it.
  QStylePainter painter(this);
  QStyleOptionComboBox opt;
  initStyleOption(&opt);
  opt.currentText.clear();
  opt.currentIcon = QIcon();
  painter.drawComplexControl(QStyle::CC_ComboBox, opt);
  const QRect field =
      style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
  if (currentIndex() < 0) return;
  painter.save();
  painter.setClipRect(field);
  painter.setFont(font());
  painter.setPen(palette().color(QPalette::Text));
  painter.setBrush(palette().brush(QPalette::Base));
  const QRect item(field.left(), field.top() + (field.height() - kItemHeight) / 2, field.width(),
                   kItemHeight);
  TForm_color::ComboBox1DrawItem(painter, currentIndex(), item, false);
  painter.restore();
}

TForm_color::TForm_color(const Screens& screens, QWidget* parent)
    : QDialog(parent), screens_(screens) {
  setWindowTitle(QStringLiteral("色設定"));
  // A title bar with the close box only.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setMinimumSize(kColorMinSize);
  setMaximumSize(kColorMaxSize);
  resize(kColorMaxSize);
  // The designed place, at the top-left corner of the button's monitor.
  move(screens_.ScreenRect().topLeft() + QPoint(-1, 1));
  setAutoFillBackground(true);
  setFocusPolicy(Qt::StrongFocus);
  BuildControls();
}

TForm_color::~TForm_color() = default;

void TForm_color::BuildControls() {
  StaticText1 = MakeStaticText(this, "R:");
  StaticText2 = MakeStaticText(this, "G:");
  StaticText3 = MakeStaticText(this, "B:");
  QFont edit_font = font();
  edit_font.setPixelSize(kEditFontPx);
  QLineEdit** edits[] = {&Edit1, &Edit2, &Edit3};
  QScrollBar** bars[] = {&ScrollBar1, &ScrollBar2, &ScrollBar3};
  QLabel* texts[] = {StaticText1, StaticText2, StaticText3};
  for (int i = 0; i < 3; ++i) {
    const int y = 16 + 44 * i;
    texts[i]->setGeometry(16, y, 32, 32);
    QLineEdit* e = new QLineEdit(QStringLiteral("0"), this);
    e->setFont(edit_font);
    e->setGeometry(56, y, 64, 32);
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    e->installEventFilter(this);
    *edits[i] = e;
    QScrollBar* b = new QScrollBar(Qt::Horizontal, this);
    b->setRange(0, 255);
    b->setSingleStep(1);
    b->setPageStep(10);
    b->setGeometry(132, y + 6, 252, 20);
    *bars[i] = b;
  }
  Edit1->setAccessibleName(QStringLiteral("R"));
  Edit2->setAccessibleName(QStringLiteral("G"));
  Edit3->setAccessibleName(QStringLiteral("B"));
  // A bar's change handler runs only when its position really changes,
  // from the user or from code.
  connect(ScrollBar1, &QScrollBar::valueChanged, this,
          [this] { Guard([this] { ScrollBar1Change(); }); });
  connect(ScrollBar2, &QScrollBar::valueChanged, this,
          [this] { Guard([this] { ScrollBar2Change(); }); });
  connect(ScrollBar3, &QScrollBar::valueChanged, this,
          [this] { Guard([this] { ScrollBar3Change(); }); });

  ComboBox1 = new TColorComboBox(this);
  QFont list_font = font();
  list_font.setPixelSize(kListFontPx);
  ComboBox1->setFont(list_font);
  for (const char* caption : kColorCaptions) ComboBox1->addItem(QString::fromUtf8(caption));
  ComboBox1->setMaxVisibleItems(static_cast<int>(kColorCaptions.size()));
  ComboBox1->setGeometry(16, 154, 200, 28);
  ComboBox1->setAccessibleName(QString::fromUtf8(kColorCaptions[0]));
  // The user's choice only; the show's reset of the selection is no choice.
  connect(ComboBox1, &QComboBox::activated, this, [this] { Guard([this] { ComboBox1Select(); }); });

  BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
  BitBtn1->setDefault(true);
  BitBtn1->setGeometry(224, 198, 76, 28);
  connect(BitBtn1, &QPushButton::clicked, this, [this] { Guard([this] { BitBtn1Click(); }); });
  BitBtn2 = new QPushButton(QStringLiteral("キャンセル"), this);
  BitBtn2->setGeometry(308, 198, 76, 28);
  connect(BitBtn2, &QPushButton::clicked, this, [this] { Guard([this] { BitBtn2Click(); }); });
}

void TForm_color::SetSwatch(TColor c) {
  swatch_ = c;
  QPalette pal = palette();
  pal.setColor(QPalette::Window, ToQColor(c));
  setPalette(pal);
}

void TForm_color::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (!e->spontaneous()) Guard([this] { FormShow(); });
}

void TForm_color::FormShow() {
  SetSwatch(picked_color);
  ShowComponents();
  ComboBox1->setCurrentIndex(0);
  setFocus();
}

void TForm_color::ShowComponents() {
  // A system colour becomes its current RGB value.
  const TColor plain = FromQRgb(ColorToRgb(swatch_));
  Edit1->setText(QString::number(RedOf(plain)));
  Edit2->setText(QString::number(GreenOf(plain)));
  Edit3->setText(QString::number(BlueOf(plain)));
  // Each bar that moves sets the swatch to the plain value.
  ScrollBar1->setValue(RedOf(plain));
  ScrollBar2->setValue(GreenOf(plain));
  ScrollBar3->setValue(BlueOf(plain));
}

void TForm_color::BarChange(QScrollBar* bar, QLineEdit* edit) {
  edit->setText(QString::number(bar->value()));
  bool ok_r = false, ok_g = false, ok_b = false;
  const int r = Edit1->text().toInt(&ok_r);
  const int g = Edit2->text().toInt(&ok_g);
  const int b = Edit3->text().toInt(&ok_b);
  // A field that holds no number (empty, or too large for an integer)
  // leaves the swatch as it is.
  if (!ok_r || !ok_g || !ok_b) return;
  // Each field's number counts by its low eight bits (300 gives 44).
  SetSwatch(RGBColor(r & 0xFF, g & 0xFF, b & 0xFF));
}

void TForm_color::ScrollBar1Change() { BarChange(ScrollBar1, Edit1); }
void TForm_color::ScrollBar2Change() { BarChange(ScrollBar2, Edit2); }
void TForm_color::ScrollBar3Change() { BarChange(ScrollBar3, Edit3); }

void TForm_color::EditExit(QLineEdit* edit, QScrollBar* bar) {
  bool ok = false;
  const int v = edit->text().toInt(&ok);
  if (!ok) return;  // an empty field moves nothing
  // Clamped by the bar; it reports only a real move. A bar already at 255
  // leaves a larger number in the field.
  bar->setValue(v);
}

void TForm_color::Edit1Exit() { EditExit(Edit1, ScrollBar1); }
void TForm_color::Edit2Exit() { EditExit(Edit2, ScrollBar2); }
void TForm_color::Edit3Exit() { EditExit(Edit3, ScrollBar3); }

bool TForm_color::Edit1KeyPress(QChar key) {
  if (key >= QLatin1Char('0') && key <= QLatin1Char('9')) return false;
  // Backspace counts as a typed character and goes too; the other control
  // characters (Enter for the OK button, Tab, Escape, the editing
  // shortcuts) are no typing.
  return key == QChar('\b') || key.isPrint();
}

bool TForm_color::eventFilter(QObject* watched, QEvent* e) {
  auto* edit = qobject_cast<QLineEdit*>(watched);
  if (edit && (edit == Edit1 || edit == Edit2 || edit == Edit3)) {
    if (e->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(e);
      const QString text = key->text();
      for (QChar c : text) {
        if (Edit1KeyPress(c)) return true;
      }
    } else if (e->type() == QEvent::FocusOut) {
      if (edit == Edit1) Guard([this] { Edit1Exit(); });
      if (edit == Edit2) Guard([this] { Edit2Exit(); });
      if (edit == Edit3) Guard([this] { Edit3Exit(); });
    }
  }
  return QDialog::eventFilter(watched, e);
}

void TForm_color::ComboBox1DrawItem(QPainter& painter, int i, const QRect& rect, bool) {
  painter.fillRect(rect, painter.brush());
  if (i < 0 || i >= static_cast<int>(kColorCaptions.size())) return;
  const QString caption = QString::fromUtf8(kColorCaptions[static_cast<std::size_t>(i)]);
  const int left = i == 0 ? rect.left() : rect.left() + 24;
  // The caption's cell starts at the item's top edge.
  painter.drawText(QRect(left, rect.top(), rect.right() - left + 1, rect.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, caption);
  if (i == 0) return;
  // An 18 x 12 swatch outlined in black, left of the caption.
  const QRect box(rect.left() + 2, rect.top() + 2, 18, 12);
  painter.fillRect(box, ToQColor(named_colors[static_cast<std::size_t>(i)]));
  painter.setPen(Qt::black);
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(box.adjusted(0, 0, -1, -1));
}

void TForm_color::ComboBox1Select() {
  const int i = ComboBox1->currentIndex();
  if (i <= 0) return;
  SetSwatch(named_colors[static_cast<std::size_t>(i)]);
  ShowComponents();
}

void TForm_color::BitBtn1Click() {
  picked_color = swatch_;
  accept();
}

void TForm_color::BitBtn2Click() { reject(); }
