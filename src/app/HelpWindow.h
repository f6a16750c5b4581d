// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QWidget>

class QTextBrowser;
class Screens;

// The program's own help window: the help page in a browser, opened at its
// table of contents. One window serves every opening.
class HelpWindow : public QWidget {
 public:
  explicit HelpWindow(const Screens& screens);

  // Shows the page at path, scrolled to its table of contents, and brings
  // the window to the front.
  void ShowContents(const QString& path);

  QTextBrowser* Browser() const { return browser_; }

 private:
  const Screens& screens_;
  QTextBrowser* browser_;
  bool placed_ = false;  // put in the middle of the screen once
};
