// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QToolButton>
#include <functional>

// A button that stays down, in groups: the buttons of one parent with the
// same non-zero group index form a group of which at most one is down.
// - A click puts the button down and the others of its group up; clicking
//   the button that is already down leaves it down. The click event follows
//   either click.
// - SetDown() from code changes the state (and the group) without a click
//   event.
// - Group index 0: an ordinary button that never stays down.
class TSpeedButton : public QToolButton {
  Q_OBJECT

 public:
  TSpeedButton(const QString& caption, int group_index, QWidget* parent);

  bool Down() const { return isChecked(); }
  void SetDown(bool down);
  int GroupIndex() const { return group_index_; }
  void SetGroupIndex(int group_index);

  // The panel number of a dialog's shared handlers.
  int tag = 0;
  // Runs after every click by the user (or Click()).
  std::function<void()> on_click;

  // Clicks as the user would.
  void Click() { click(); }

 protected:
  void nextCheckState() override;

 private:
  int group_index_ = 0;
};
