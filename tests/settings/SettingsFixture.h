// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QScrollBar>
#include <QTimer>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/SharedState.h"
#include "face/TForm2.h"
#include "platform/Clock.h"
#include "platform/ExceptionHook.h"
#include "platform/WindowServices.h"
#include "settings/TForm_color.h"
#include "settings/Tform_settei.h"
#include "support/FakeButtonHost.h"
#include "support/RecordingMessageService.h"
#include "support/ScriptedRandom.h"
#include "support/SettableClock.h"
#include "support/TestScreens.h"

// A settings dialog over a scratch folder, a real clock window with a
// settable clock, recorded message boxes and file dialogs, and an error hook
// that records what reaches it.
class SettingsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    screens.SetSize({1024, 768});
    clock.Set(2026, 12, 15, 10, 0, 0);
    state.daiza_path = dir.File(QStringLiteral("daiza.bmp"));
    state.button_path = dir.File(QStringLiteral("button.bmp"));
    state.alarm_path = dir.File(QStringLiteral("alarm.bmp"));
    state.facepath = dir.File(QStringLiteral("face.bmp"));
    SetExceptionHook([this](std::exception_ptr e) {
      try {
        std::rethrow_exception(e);
      } catch (const std::exception& ex) {
        errors.push_back(ex.what());
      } catch (...) {
        errors.push_back("?");
      }
    });
  }
  void TearDown() override {
    settei.reset();
    color.reset();
    form2.reset();
    SetExceptionHook(nullptr);
  }

  Tform_settei& Open() {
    if (!form2) form2 = std::make_unique<TForm2>(state, clock, random, screens);
    if (!color) color = std::make_unique<TForm_color>(screens);
    settei = std::make_unique<Tform_settei>(state, host, *form2, *color, messages, screens);
    return *settei;
  }

  // Copies one of the default pictures the build made into the scratch
  // folder under a name of its own.
  QString CopyDefault(const char* default_name, const QString& as) {
    const QString to = dir.File(as);
    QFile::remove(to);
    QFile::copy(BuiltExeDir() + QString::fromUtf8(default_name), to);
    return to;
  }

  // Answers the next colour chooser: list item (0: none) or nothing but a
  // bar move, then OK or Cancel.
  void AnswerChooser(int item, bool ok = true) {
    QTimer::singleShot(0, [this, item, ok] {
      if (item > 0) {
        color->ComboBox1->setCurrentIndex(item);
        color->ComboBox1Select();
      }
      if (ok) {
        color->BitBtn1Click();
      } else {
        color->ScrollBar2->setValue(color->ScrollBar2->value() == 7 ? 8 : 7);
        color->BitBtn2Click();
      }
    });
  }

  ScratchDir dir;
  SettableClock clock;
  TestScreens screens;
  ScriptedRandom random;
  RecordingMessageService messages;
  SharedState state;
  FakeButtonHost host{dir.Dir()};
  std::vector<std::string> errors;
  std::unique_ptr<TForm2> form2;
  std::unique_ptr<TForm_color> color;
  std::unique_ptr<Tform_settei> settei;
};
