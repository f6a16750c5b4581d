// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

#include "core/ButtonHost.h"

// The desktop button as the dialogs see it: a scratch folder, a check mark
// of "常に最前面に表示" the test sets, and a record of what was asked of it.
class FakeButtonHost : public ButtonHost {
 public:
  explicit FakeButtonHost(QString dir) : dir_(std::move(dir)) {}
  const QString& ExeDir() const override { return dir_; }
  QString IniPath() const override { return dir_ + QStringLiteral("tickwell.ini"); }
  void BuildButton() override { calls << QStringLiteral("BuildButton"); }
  void DrawTimerMarks() override { calls << QStringLiteral("DrawTimerMarks"); }
  void ReloadCentrePicture() override { calls << QStringLiteral("ReloadCentrePicture"); }
  void AlarmsChanged() override { calls << QStringLiteral("AlarmsChanged"); }
  bool OnFront() const override { return onfront; }
  void SetTopMost(bool on) override {
    topmost = on;
    topmost_calls.push_back(on);
  }
  void ApplyTopMostRule() override {
    ++rule_calls;
    SetTopMost(onfront);
  }
  bool Ringing() const override { return false; }
  int RingingIndex() const override { return 0; }

  // The button's own calls, by name, in order.
  QStringList calls;
  // Top-most: the check mark, the state set, each SetTopMost in order, and
  // how often the rule was applied.
  bool onfront = true;
  bool topmost = true;
  std::vector<bool> topmost_calls;
  int rule_calls = 0;

 private:
  QString dir_;
};
