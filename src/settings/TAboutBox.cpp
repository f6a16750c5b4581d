// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/TAboutBox.h"

#include <QDesktopServices>
#include <QFrame>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include "Art.h"
#include "platform/Color.h"
#include "platform/ExceptionHook.h"
#include "platform/WindowServices.h"

namespace {

// Builds the fixed-size About box in its constructor, with the controls at set pixel places on a
// bevelled panel, and wires its two clicks. A left click on the link runs on_click, and so
// Label2Click, which passes the help page's URL to the replaceable open_document and recolours the
// link. The button ends in accept(). Both handlers run inside Guard.
constexpr QSize kClientSize(288, 175);
constexpr TColor kBackground = 0x00CBFFEC;

// A panel with a lowered outer and a raised inner bevel.
class BevelPanel : public QFrame {
 public:
  using QFrame::QFrame;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QColor shadow = ToQColor(clGray);
    const QColor light = Qt::white;
    const QRect outer = rect().adjusted(0, 0, -1, -1);
    const QRect inner = outer.adjusted(1, 1, -1, -1);
    // Lowered: dark above and left, light below and right; raised the reverse.
    auto bevel = [&p](const QRect& r, const QColor& top_left, const QColor& bottom_right) {
      p.setPen(top_left);
      p.drawLine(r.topLeft(), r.topRight());
      p.drawLine(r.topLeft(), r.bottomLeft());
      // Drawn second, so the top-right and bottom-left corner pixels, which both pairs of lines
      // share, take this colour.
      p.setPen(bottom_right);
      p.drawLine(r.bottomLeft(), r.bottomRight());
      p.drawLine(r.topRight(), r.bottomRight());
    };
    bevel(outer, shadow, light);
    bevel(inner, light, shadow);
  }
};

QLabel* MakeLabel(QWidget* parent, const QString& text, int px, bool bold, bool italic, int x,
                  int y, int w, int h) {
  auto* l = new QLabel(text, parent);
  QFont f = parent->font();
  f.setPixelSize(px);
  f.setBold(bold);
  f.setItalic(italic);
  l->setFont(f);
  l->setGeometry(x, y, w, h);
  return l;
}

void SetTextColor(QLabel* label, TColor color) {
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, ToQColor(color));
  label->setPalette(pal);
}

}  // namespace

void TLinkLabel::mouseReleaseEvent(QMouseEvent* e) {
  // The release must fall inside the label: pressing on the link, dragging off it and letting go
  // opens nothing. A click that on_click has handled is not passed on to QLabel.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && on_click) {
    on_click();
    return;
  }
  QLabel::mouseReleaseEvent(e);
}

// The file name is joined straight onto exe_dir, which must therefore end in a separator:
// "/opt/x/" gives /opt/x/tickwell.html, "/opt/x" gives /opt/xtickwell.html. The box keeps a
// reference to screens, which has to outlive it.
TAboutBox::TAboutBox(const QString& exe_dir, const Screens& screens, QWidget* parent)
    : QDialog(parent), screens_(screens), home_page_(QUrl::fromLocalFile(exe_dir + QStringLiteral("tickwell.html"))) {
  open_document = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  setWindowTitle(QStringLiteral("バージョン情報"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(kClientSize);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, ToQColor(kBackground));
  setPalette(pal);
  // Set before the children are made: the button inherits the bold 12 pixels, while the labels
  // copy the panel's font and then set their own size and weight.
  QFont f = font();
  f.setPixelSize(12);
  f.setBold(true);
  setFont(f);

  auto* panel = new BevelPanel(this);
  panel->setGeometry(8, 8, 273, 129);

  ProgramIcon = new QLabel(panel);
  ProgramIcon->setGeometry(24, 8, 41, 41);
  ProgramIcon->setScaledContents(true);
  ProgramIcon->setPixmap(QPixmap::fromImage(art::ProgramIcon(64)));

  ProductName = MakeLabel(panel, QStringLiteral("ポコリン"), 17, true, false, 96, 8, 160, 22);
  Version = MakeLabel(panel, QStringLiteral("Version 1.22"), 17, true, true, 96, 32, 160, 22);
  Copyright = MakeLabel(panel, QStringLiteral("© 2026 tickwell 開発チーム"), 15, false, false, 24,
                        56, 217, 41);
  // Right-aligned from the top, so a second line never runs into the link's
  // label below.
  Copyright->setAlignment(Qt::AlignRight | Qt::AlignTop);
  Copyright->setWordWrap(true);
  Comments = MakeLabel(panel, QStringLiteral("HomePage:"), 15, false, false, 32, 88, 120, 18);

  Label2 = new TLinkLabel(panel);
  Label2->setText(QStringLiteral("tickwell.html"));
  Label2->setToolTip(home_page_.toLocalFile());
  QFont link = panel->font();
  link.setPixelSize(15);
  link.setBold(false);
  link.setUnderline(true);
  Label2->setFont(link);
  Label2->setGeometry(32, 104, 200, 20);
  Label2->setCursor(Qt::PointingHandCursor);
  SetTextColor(Label2, clBlue);
  Label2->on_click = [this] { Guard([this] { Label2Click(); }); };

  Button1 = new QPushButton(QStringLiteral("閉じる"), this);
  Button1->setGeometry(112, 144, 65, 25);
  Button1->setDefault(true);
  connect(Button1, &QPushButton::clicked, this, [this] { Guard([this] { Button1Click(); }); });

  // Comes after setFixedSize, so that size() is already the final 288 x 175.
  move(screens_.CentredOnScreen(size()));
}

TAboutBox::~TAboutBox() = default;

void TAboutBox::Label2Click() {
  // What the desktop makes of the request is not examined.
  if (open_document) open_document(home_page_);
  // The link turns purple even when open_document is empty and nothing was opened.
  SetTextColor(Label2, clPurple);
}

void TAboutBox::Button1Click() { accept(); }
