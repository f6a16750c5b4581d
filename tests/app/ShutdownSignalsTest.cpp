// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <QWidget>

#include "app/ShutdownSignals.h"
#include "platform/MessageService.h"

namespace {

// Runs the event loop until done() holds; a guard against hanging, not a
// measure of time.
template <class Done>
bool RunUntil(Done done) {
  QDeadlineTimer deadline(10000);
  while (!done() && !deadline.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

// Closes a box that is still open after the guard time, so a failing test ends.
void CloseBoxesLater(bool* guard_fired) {
  QTimer::singleShot(10000, [guard_fired] {
    while (QWidget* w = QApplication::activeModalWidget()) {
      *guard_fired = true;
      w->close();
    }
  });
}

TEST(ShutdownSignalsTest, ASignalDuringAStartUpBoxClosesItAndThenTheProgram) {
  int asked = 0;
  bool can_close = false;
  bool guard_fired = false;
  {
    // The windows do not exist yet: the program cannot close until they do.
    ShutdownSignals shutdown([&] {
      ++asked;
      return can_close;
    });
    QtMessageService messages;
    QTimer::singleShot(0, [] { ::raise(SIGTERM); });
    CloseBoxesLater(&guard_fired);
    messages.ShowMessage(QStringLiteral("a box of the start-up"));  // returns when closed
    EXPECT_FALSE(guard_fired) << "the signal did not close the box";
    // The start-up goes on without showing further boxes.
    messages.ShowMessage(QStringLiteral("a later box"));
    messages.ShowError(QStringLiteral("a later error"));
    EXPECT_FALSE(guard_fired);
    // Asked again while it cannot close; closed once it can, and only once.
    EXPECT_TRUE(RunUntil([&] { return asked >= 2; }));
    can_close = true;
    EXPECT_TRUE(RunUntil([&] { return asked >= 3; }));
    const int final_count = asked;
    QDeadlineTimer settle(200);
    while (!settle.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(asked, final_count);
  }
}

TEST(ShutdownSignalsTest, ASignalBeforeTheApplicationIsReadyIsNotLost) {
  ShutdownSignals::CatchEarly();
  ::raise(SIGHUP);  // caught: the process goes on
  int asked = 0;
  ShutdownSignals shutdown([&] {
    ++asked;
    return true;
  });
  EXPECT_TRUE(RunUntil([&] { return asked == 1; }));
}

}  // namespace
