// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>
#include <QString>
#include <exception>

#include "platform/ExceptionHook.h"

class MessageService;

// The program's one error hook, installed by the constructor (before the
// first thing that can fail, the start-up message boxes included) and
// removed by the destructor. What it shows:
// - the media player's error (a sound that cannot be played, an audio
//   device that cannot be opened): "再生エラー";
// - a settings file that cannot be written: the error's own message, from
//   the first moment of the run;
// - any other error: nothing, until the options dialog has been made once;
//   from then on to the end of the run "不明なエラー".
// The boxes are posted (they show once the failing handler has returned, so
// the timers go on under them), except while the program closes, when
// nothing would run a posted box: then they show at once.
class ErrorHook {
 public:
  explicit ErrorHook(MessageService& messages);
  ~ErrorHook();
  ErrorHook(const ErrorHook&) = delete;
  ErrorHook& operator=(const ErrorHook&) = delete;

  void Handle(std::exception_ptr error);

  // These act on the installed ErrorHook, if any.
  // Errors of any other kind are reported from now on.
  static void ReportOtherErrors();
  // The program is closing: boxes show at once.
  static void ShowAtOnce();

 private:
  void Show(const QString& text);

  MessageService& messages_;
  bool report_other_ = false;
  bool at_once_ = false;
};

// The application object: hands an exception escaping any event handler to
// the installed hook.
class TApplication : public QApplication {
 public:
  TApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};
