// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <functional>

class BusConnector;
class Clock;
class QDBusMessage;

// Tells when the machine has slept. The program's is SleepWatcher; tests put
// one in its place that they trigger by hand.
class SleepSource {
 public:
  virtual ~SleepSource() = default;
  // Starts watching (nothing is connected before: a program with nothing
  // armed costs nothing). Called again, it does nothing.
  virtual void Watch() = 0;
  // A look of the program's (at a jump of the wall clock, at each wake-up):
  // where the system does not announce its sleeps, they are found here.
  virtual void Look() {}
  // The machine slept from the instant sleep_utc until resume_utc (UTC
  // milliseconds of the wall clock as it read then: the two may lie in
  // either order when the clock was set meanwhile). Runs on the UI thread.
  std::function<void(long long sleep_utc, long long resume_utc)> on_resume;
};

// logind's PrepareForSleep(bool) on the system bus: true as the machine
// goes to sleep, false when it has woken. Where logind is not on the bus,
// a sleep is found at a look: the boot-time clock, which counts a suspend,
// ran further than the monotonic one, which does not; the sleep then began
// after the look before.
//
// Nothing on the bus is waited for: the connection is made on a thread of
// its own, the question for logind's name is asynchronous and given up
// after kReplyMs. A false without a true before it (or a second one) is no
// resume.
class SleepWatcher : public QObject, public SleepSource {
  Q_OBJECT

 public:
  static constexpr int kReplyMs = 1000;
  // The boot-time clock ran this much further than the monotonic one since
  // the last look: the machine slept (the two are read one after the other).
  static constexpr long long kSleptMs = 1000;

  explicit SleepWatcher(Clock& clock, QObject* parent = nullptr);
  ~SleepWatcher() override;
  void Watch() override;
  void Look() override;
  // logind's owner of its name is known: the sleeps come from it.
  bool FromLogind() const { return !logind_.isEmpty(); }
  // Runs once the watcher knows whether logind is there (tests).
  std::function<void()> on_settled;

 private slots:
  void PrepareForSleep(bool start, const QDBusMessage& message);
  void NameOwnerChanged(const QString& name, const QString& before, const QString& after);

 private:
  void Connected(QDBusConnection connection);
  void AskOwner();
  void Settled();
  // Starts counting the clocks afresh from now.
  void Baseline();

  Clock& clock_;
  bool watching_ = false;
  bool connected_ = false;
  QDBusConnection bus_{QString()};
  BusConnector* connector_ = nullptr;
  QString logind_;  // the unique name of logind's connection, empty while unknown
  bool settled_ = false;
  bool asleep_ = false;  // PrepareForSleep(true) came, and no false since
  long long sleep_utc_ = 0;
  // At the last look: the boot-time clock's lead over the monotonic one,
  // and the wall clock.
  long long lead_ms_ = 0;
  long long look_utc_ = 0;
};
