// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <functional>
#include <memory>

class BusConnector;
class Clock;

// Wakes the machine from a suspend at a given instant, so that an alarm
// rings on a laptop whose lid is closed. One wake-up at a time: each WakeAt
// replaces the one before. The program's is SystemMachineWakeup; tests put
// one in its place that records what it is asked.
class MachineWakeup {
 public:
  virtual ~MachineWakeup() = default;
  // Wakes the machine at utc_ms (milliseconds since 1970 UTC); a negative
  // value removes the wake-up.
  virtual void WakeAt(long long utc_ms) = 0;
  // Runs when the service that woke the machine says so (KDE's power
  // manager calls back); the timer of the program's own says nothing.
  std::function<void()> on_woken;
};

// The ways of waking the machine, in the order they are tried.
enum class WakeupWay {
  kUndecided,   // nothing asked yet
  kAlarmTimer,  // a CLOCK_REALTIME_ALARM timer of the program's own (needs CAP_WAKE_ALARM)
  kPowerDevil,  // KDE's power manager, on the session bus
  kNone,        // neither: the machine is not woken
};

// A CLOCK_REALTIME_ALARM timer descriptor, the kernel's timer that wakes a
// suspended machine. Only a process that holds CAP_WAKE_ALARM may make one.
// It is never read: its running out wakes the machine, and the program
// looks again at the resume.
class AlarmTimerWakeup : public MachineWakeup {
 public:
  // Makes the descriptor; Usable() is false where the process may not.
  AlarmTimerWakeup();
  ~AlarmTimerWakeup() override;
  bool Usable() const { return usable_; }
  // The descriptor while a wake-up is armed (or none has been asked for
  // yet), else -1.
  int Fd() const { return fd_; }
  void WakeAt(long long utc_ms) override;

 private:
  int fd_ = -1;
  bool usable_ = false;
};

// KDE's power manager (org.kde.Solid.PowerManagement on the session bus)
// arms the timer for its clients: scheduleWakeup(service, object, UTC
// seconds) gives a cookie, clearWakeup(cookie) removes it, and at the
// wake-up it calls wakeupCallback(cookie) on the client's object.
//
// Nothing on the bus is waited for: the connection is made on a thread of
// its own when the first wake-up is asked for, every call is asynchronous
// and given up after kReplyMs. A call that fails (no power manager, an
// error, no answer in time) leaves no wake-up; the next change of the
// instant asks again.
class PowerDevilWakeup : public QObject, public MachineWakeup {
 public:
  static constexpr int kReplyMs = 1000;
  static constexpr const char* kService = "org.kde.Solid.PowerManagement";
  static constexpr const char* kPath = "/org/kde/Solid/PowerManagement";
  // Where the power manager calls back.
  static constexpr const char* kCallbackPath = "/org/tickwell/Wakeup";

  explicit PowerDevilWakeup(QObject* parent = nullptr);
  ~PowerDevilWakeup() override;
  void WakeAt(long long utc_ms) override;
  // A wake-up is armed with the power manager (its cookie is known).
  bool Armed() const { return armed_s_ >= 0; }
  // Runs with true when the power manager armed a wake-up, false when a
  // call to it failed (tests).
  std::function<void(bool)> on_answer;

 private:
  class Callback;
  void Connected(QDBusConnection connection);
  void Sync();
  void Clear(bool wait);

  bool connecting_ = false;
  bool connected_ = false;
  QDBusConnection bus_{QString()};
  BusConnector* connector_ = nullptr;
  std::unique_ptr<Callback> callback_;
  long long wanted_s_ = -1;  // the instant asked for, UTC seconds
  long long armed_s_ = -1;   // the instant the power manager holds
  long long failed_s_ = -1;  // the instant whose call failed (not asked again)
  unsigned cookie_ = 0;
  bool pending_ = false;  // a scheduleWakeup is on its way
};

// The program's wake-up: the first way that works of the alarm timer, the
// power manager and none, chosen when the first wake-up is asked for (a
// program with nothing armed costs nothing). It says nothing on the error
// stream: the help page tells which way a system offers.
class SystemMachineWakeup : public QObject, public MachineWakeup {
 public:
  explicit SystemMachineWakeup(QObject* parent = nullptr);
  ~SystemMachineWakeup() override;
  void WakeAt(long long utc_ms) override;
  WakeupWay Way() const { return way_; }

 private:
  void Choose();

  WakeupWay way_ = WakeupWay::kUndecided;
  std::unique_ptr<AlarmTimerWakeup> timer_;
  std::unique_ptr<PowerDevilWakeup> power_devil_;
};
