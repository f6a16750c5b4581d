// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QLabel>
#include <QUrl>
#include <functional>

class QPushButton;
class Screens;

// A label that reports a click with the left button.
class TLinkLabel : public QLabel {
 public:
  explicit TLinkLabel(QWidget* parent) : QLabel(parent) {}
  std::function<void()> on_click;

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;
};

// The About box: the program's name, version, credit and a link to its
// help page beside the executable.
class TAboutBox : public QDialog {
 public:
  TAboutBox(const QString& exe_dir, const Screens& screens, QWidget* parent = nullptr);
  ~TAboutBox() override;

  // Opens a document with the desktop's default handler; tests replace it.
  // Where the desktop has no handler nothing happens.
  std::function<void(const QUrl&)> open_document;
  // exe_dir + "tickwell.html".
  QUrl HomePage() const { return home_page_; }

  void Label2Click();
  void Button1Click();

  QLabel* ProgramIcon = nullptr;
  QLabel* ProductName = nullptr;
  QLabel* Version = nullptr;
  QLabel* Copyright = nullptr;  // the credit line
  QLabel* Comments = nullptr;
  TLinkLabel* Label2 = nullptr;  // the link
  QPushButton* Button1 = nullptr;

 private:
  const Screens& screens_;
  QUrl home_page_;
};
