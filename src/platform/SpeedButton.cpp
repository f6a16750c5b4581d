// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SpeedButton.h"

// Gives a tool button a lasting down state within a group. A click passes through nextCheckState()
// into SetDown(), and the clicked signal that follows runs on_click.
TSpeedButton::TSpeedButton(const QString& caption, int group_index, QWidget* parent)
    : QToolButton(parent) {
  setText(caption);
  setAccessibleName(caption);
  setToolButtonStyle(Qt::ToolButtonTextOnly);
  SetGroupIndex(group_index);
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (on_click) on_click();
  });
}

void TSpeedButton::SetGroupIndex(int group_index) {
  group_index_ = group_index;
  setCheckable(group_index != 0);
  if (group_index == 0) setChecked(false);
}

void TSpeedButton::SetDown(bool down) {
  // Outside a group there is no state to keep, so a click only runs on_click.
  if (group_index_ == 0) return;
  if (down && parentWidget()) {
    const auto siblings = parentWidget()->findChildren<TSpeedButton*>(Qt::FindDirectChildrenOnly);
    // The others are lifted before this one goes down, so two are never down together on the way.
    for (TSpeedButton* b : siblings)
      if (b != this && b->group_index_ == group_index_) b->setChecked(false);
  }
  setChecked(down);
}

void TSpeedButton::nextCheckState() {
  // A click never lifts a grouped button: it goes (or stays) down.
  SetDown(true);
}
