// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/MachineWakeup.h"

#include <unistd.h>

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVirtualObject>
#include <ctime>

#ifdef __linux__
#include <sys/timerfd.h>
#endif

#include "platform/BusConnector.h"

// ---------------------------------------------------------------------------
// The program's own alarm timer

namespace {

int MakeAlarmTimer() {
#if defined(__linux__) && defined(CLOCK_REALTIME_ALARM)
  // EPERM without CAP_WAKE_ALARM.
  return ::timerfd_create(CLOCK_REALTIME_ALARM, TFD_NONBLOCK | TFD_CLOEXEC);
#else
  return -1;
#endif
}

}  // namespace

AlarmTimerWakeup::AlarmTimerWakeup() : fd_(MakeAlarmTimer()), usable_(fd_ >= 0) {}

AlarmTimerWakeup::~AlarmTimerWakeup() {
  // Closing the descriptor removes its timer.
  if (fd_ >= 0) ::close(fd_);
}

void AlarmTimerWakeup::WakeAt(long long utc_ms) {
#ifdef __linux__
  // Removed by closing the descriptor: an alarm timer set to zero goes on
  // reporting the time it had left, for the kernel's view of the program
  // to be read plainly.
  if (utc_ms < 0) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    return;
  }
  if (fd_ < 0 && usable_) fd_ = MakeAlarmTimer();
  if (fd_ < 0) return;
  // An absolute time follows the wall clock when it is set; setting it anew
  // also clears an expiry nobody read.
  struct itimerspec spec {};
  spec.it_value.tv_sec = static_cast<time_t>(utc_ms / 1000);
  spec.it_value.tv_nsec = static_cast<long>(utc_ms % 1000) * 1000000L;
  if (spec.it_value.tv_sec == 0 && spec.it_value.tv_nsec == 0) spec.it_value.tv_nsec = 1;
  ::timerfd_settime(fd_, TFD_TIMER_ABSTIME, &spec, nullptr);
#else
  (void)utc_ms;
#endif
}

// ---------------------------------------------------------------------------
// KDE's power manager

namespace {
constexpr const char* kInterface = "org.kde.Solid.PowerManagement";
constexpr const char* kCallbackInterface = "org.kde.PowerManagement";
}  // namespace

// The object the power manager calls back at the wake-up.
class PowerDevilWakeup::Callback : public QDBusVirtualObject {
 public:
  explicit Callback(PowerDevilWakeup& owner) : owner_(owner) {}
  QString introspect(const QString&) const override {
    return QStringLiteral(
        "<interface name=\"org.kde.PowerManagement\"><method name=\"wakeupCallback\">"
        "<arg name=\"cookie\" type=\"i\" direction=\"in\"/></method></interface>");
  }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.type() != QDBusMessage::MethodCallMessage ||
        message.member() != QLatin1String("wakeupCallback"))
      return false;
    connection.send(message.createReply());
    // Looked at from the event loop, after the answer has gone.
    QMetaObject::invokeMethod(
        &owner_,
        [owner = &owner_] {
          if (owner->on_woken) owner->on_woken();
        },
        Qt::QueuedConnection);
    return true;
  }

 private:
  PowerDevilWakeup& owner_;
};

PowerDevilWakeup::PowerDevilWakeup(QObject* parent) : QObject(parent) {}

PowerDevilWakeup::~PowerDevilWakeup() {
  // The program ends: the power manager must not wake the machine for it.
  // The event loop has ended, so this one call waits for its answer (for
  // kReplyMs at most) for the request to leave at all.
  wanted_s_ = -1;
  Clear(true);
  delete connector_;
  connector_ = nullptr;
  if (connected_) {
    bus_.unregisterObject(QString::fromLatin1(kCallbackPath));
    QDBusConnection::disconnectFromBus(bus_.name());
  }
}

void PowerDevilWakeup::WakeAt(long long utc_ms) {
  // Whole seconds, never before the instant asked for.
  wanted_s_ = utc_ms < 0 ? -1 : (utc_ms + 999) / 1000;
  if (wanted_s_ >= 0 && wanted_s_ != failed_s_ && !connected_ && !connecting_) {
    connecting_ = true;
    connector_ =
        new BusConnector(QDBusConnection::SessionBus, BusConnector::UniqueName("tickwell-wakeup"),
                         this, [this](QDBusConnection c) { Connected(c); });
    return;
  }
  Sync();
}

void PowerDevilWakeup::Connected(QDBusConnection connection) {
  connecting_ = false;
  connector_->deleteLater();
  connector_ = nullptr;
  if (!connection.isConnected()) {
    QDBusConnection::disconnectFromBus(connection.name());
    failed_s_ = wanted_s_;
    if (on_answer) on_answer(false);
    return;
  }
  bus_ = connection;
  connected_ = true;
  callback_ = std::make_unique<Callback>(*this);
  bus_.registerVirtualObject(QString::fromLatin1(kCallbackPath), callback_.get());
  Sync();
}

void PowerDevilWakeup::Clear(bool wait) {
  if (armed_s_ < 0 || !connected_) return;
  QDBusMessage clear = QDBusMessage::createMethodCall(
      QString::fromLatin1(kService), QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
      QStringLiteral("clearWakeup"));
  clear << static_cast<int>(cookie_);
  if (wait)
    bus_.call(clear, QDBus::Block, kReplyMs);
  else
    bus_.asyncCall(clear, kReplyMs);
  armed_s_ = -1;
}

void PowerDevilWakeup::Sync() {
  // One call at a time; the answer looks again.
  if (pending_ || !connected_ || wanted_s_ == armed_s_) return;
  Clear(false);
  if (wanted_s_ < 0 || wanted_s_ == failed_s_) return;
  const long long asked = wanted_s_;
  QDBusMessage schedule = QDBusMessage::createMethodCall(
      QString::fromLatin1(kService), QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
      QStringLiteral("scheduleWakeup"));
  schedule << bus_.baseService() << QVariant::fromValue(QDBusObjectPath(kCallbackPath))
           << static_cast<qint64>(asked);
  pending_ = true;
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(schedule, kReplyMs), this);
  connect(
      watcher, &QDBusPendingCallWatcher::finished, this, [this, asked](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        pending_ = false;
        const QDBusMessage reply = w->reply();
        const bool ok = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty();
        if (ok) {
          cookie_ = reply.arguments().constFirst().toUInt();
          armed_s_ = asked;
          failed_s_ = -1;
        } else {
          failed_s_ = asked;
        }
        if (on_answer) on_answer(ok);
        Sync();
      });
}

// ---------------------------------------------------------------------------
// The way chosen

SystemMachineWakeup::SystemMachineWakeup(QObject* parent) : QObject(parent) {}

SystemMachineWakeup::~SystemMachineWakeup() = default;

void SystemMachineWakeup::Choose() {
  timer_ = std::make_unique<AlarmTimerWakeup>();
  if (timer_->Usable()) {
    way_ = WakeupWay::kAlarmTimer;
    return;
  }
  timer_.reset();
  if (BusConnector::SessionBusKnown()) {
    way_ = WakeupWay::kPowerDevil;
    power_devil_ = std::make_unique<PowerDevilWakeup>();
    power_devil_->on_woken = [this] {
      if (on_woken) on_woken();
    };
    return;
  }
  way_ = WakeupWay::kNone;
}

void SystemMachineWakeup::WakeAt(long long utc_ms) {
  if (way_ == WakeupWay::kUndecided) {
    if (utc_ms < 0) return;
    Choose();
  }
  if (timer_) timer_->WakeAt(utc_ms);
  if (power_devil_) power_devil_->WakeAt(utc_ms);
}
