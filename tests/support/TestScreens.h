// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <QSize>
#include <vector>

#include "platform/window/Monitors.h"

// The monitors a test chooses; while it has chosen none, those the toolkit
// reports.
class TestScreens : public SystemScreens {
 public:
  std::vector<QRect> Monitors() const override {
    return monitors.empty() ? SystemScreens::Monitors() : monitors;
  }
  // One monitor of the given size at (0, 0); an empty size: none chosen.
  void SetSize(QSize size) {
    monitors.clear();
    if (!size.isEmpty()) monitors.push_back(QRect(QPoint(0, 0), size));
  }

  std::vector<QRect> monitors;
};
