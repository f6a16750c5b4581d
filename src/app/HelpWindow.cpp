// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/HelpWindow.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/WindowServices.h"

HelpWindow::HelpWindow(const Screens& screens) : QWidget(nullptr, Qt::Window), screens_(screens) {
  setWindowTitle(QStringLiteral("ポコリン ヘルプ"));
  setAttribute(Qt::WA_QuitOnClose, false);
  browser_ = new QTextBrowser(this);
  browser_->setOpenExternalLinks(true);
  browser_->setAccessibleName(QStringLiteral("ヘルプ"));

  auto* contents = new QPushButton(QStringLiteral("目次"), this);
  auto* close_button = new QPushButton(QStringLiteral("閉じる"), this);
  connect(contents, &QPushButton::clicked, this,
          [this] { browser_->scrollToAnchor(QStringLiteral("contents")); });
  connect(close_button, &QPushButton::clicked, this, &QWidget::close);
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, &QWidget::close);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(contents);
  buttons->addStretch();
  buttons->addWidget(close_button);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(browser_);
  layout->addLayout(buttons);
  resize(680, 600);
}

void HelpWindow::ShowContents(const QString& path) {
  // Read afresh each time, so a page changed meanwhile shows its new text.
  const QUrl url = QUrl::fromLocalFile(path);
  if (browser_->source() == url)
    browser_->reload();
  else
    browser_->setSource(url);
  browser_->scrollToAnchor(QStringLiteral("contents"));
  if (!placed_) {
    // First showing: in the middle of the screen, clear of the button's
    // usual place in the upper left.
    placed_ = true;
    move(screens_.CentredOnScreen(size()));
  }
  show();
  raise();
  activateWindow();
}
