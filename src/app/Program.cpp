// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Program.h"

#include <QGuiApplication>

#include "alarms/SleepKeeper.h"
#include "app/TForm1.h"
#include "countdown/TForm_cdntimer.h"
#include "face/TForm2.h"
#include "platform/Application.h"
#include "platform/MachineWakeup.h"
#include "platform/MessageService.h"
#include "platform/SleepWatcher.h"
#include "platform/WindowServices.h"

namespace {

// Where the program is given no wake-up and no watch of the sleeps.
class NoWakeup : public MachineWakeup {
 public:
  void WakeAt(long long) override {}
};
class NoSleeps : public SleepSource {
 public:
  void Watch() override {}
};

}  // namespace

Program::Program(const Services& services, const QString& exe_dir)
    : clock_(services.clock),
      screens_(services.screens),
      error_hook_(std::make_unique<ErrorHook>(services.messages)) {
  // The program is a desktop accessory: the button and the clock show on
  // every workspace, and no window of the program has an entry in task
  // lists or pagers. A dialog that goes behind other windows comes back with
  // a press on the button (or the tray icon) instead.
  ws::KeepWindowsOutOfTaskLists();
  // The button reads the settings and starts the alarm dispatcher; the
  // start-up message boxes come once the clock window exists, so that an
  // alarm due under them opens it.
  form1_ = std::make_unique<TForm1>(services, exe_dir);
  // A press on the button or the tray icon that a modal window blocks still
  // stops a ring, and finds the dialog again.
  TForm1* f1 = form1_.get();
  ws::HandleBlockedPresses([f1](const ws::BlockedPress& press) {
    Guard([f1, &press] { f1->PressUnderModalWindow(press); });
  });
  form2_ = std::make_unique<TForm2>(form1_->State(), services.clock, services.random,
                                    services.screens);
  form2_->apply_button_topmost_rule = [f1] { f1->ApplyTopMostRule(); };
  form1_->SetClockForm(form2_.get());
  // The end of the desktop session (the session manager asks the program to
  // commit its data) closes the button like the exit command.
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    QObject::connect(app, &QGuiApplication::commitDataRequest, f1, [f1] { f1->close(); });
  form1_->SetCountdownDialogMaker([this] { return CountdownDialog(); });
  form1_->FormCreate();
  MessageService* messages = &services.messages;
  sleep_keeper_ = std::make_unique<SleepKeeper>(
      form1_->Dispatcher(), form1_->State(), services.clock,
      services.make_wakeup ? services.make_wakeup() : std::make_unique<NoWakeup>(),
      services.make_sleep_source ? services.make_sleep_source() : std::make_unique<NoSleeps>(),
      [messages](const QString& text) { messages->ShowMessage(text); });
}

void Program::CompleteStartup() {
  if (started_) return;
  started_ = true;
  // Before the start-up boxes: a dial picture that cannot be read is one of
  // the start-up's errors.
  form2_->ReadDialPicture();
  form1_->CompleteStartup();
}

TForm_cdntimer* Program::CountdownDialog() {
  // Owned by the button so that it stays a dialog of the program's own,
  // without a taskbar entry of its own.
  if (!form_cdntimer_)
    form_cdntimer_ = std::make_unique<TForm_cdntimer>(form1_->State(), clock_, *form1_, screens_,
                                                      form1_.get());
  return form_cdntimer_.get();
}

Program::~Program() {
  // The clock window and the countdown dialog read the state that the main
  // window owns, and the button must not ask for the dialog any more.
  if (form1_) form1_->SetCountdownDialogMaker(nullptr);
  ws::HandleBlockedPresses(nullptr);
  // The wake-up goes with the program.
  sleep_keeper_.reset();
  form_cdntimer_.reset();
  form2_.reset();
  form1_.reset();
  error_hook_.reset();
}
