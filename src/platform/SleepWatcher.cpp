// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SleepWatcher.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include "platform/BusConnector.h"
#include "platform/Clock.h"

namespace {
// Reports machine sleeps through on_resume, found in one of two ways. Watch() gets a bus
// connection, Connected() subscribes to the signals and asks who owns logind's name, and a failed
// connection or the answer ends in Settled(). While logind_ holds an owner, the PrepareForSleep
// pair gives the times; while it is empty, Look() compares the clocks instead. Both ways share
// lead_ms_ and look_utc_.
const QString kLogind = QStringLiteral("org.freedesktop.login1");
const QString kBusService = QStringLiteral("org.freedesktop.DBus");
}  // namespace

SleepWatcher::SleepWatcher(Clock& clock, QObject* parent) : QObject(parent), clock_(clock) {}

SleepWatcher::~SleepWatcher() {
  delete connector_;
  connector_ = nullptr;
  // A connection that failed was already dropped in Connected(), so only a working one is left to
  // close here.
  if (connected_) QDBusConnection::disconnectFromBus(bus_.name());
}

void SleepWatcher::Baseline() {
  // The lead is the total time spent suspended since boot, so it grows only when the machine
  // sleeps.
  lead_ms_ = clock_.BoottimeMs() - clock_.MonotonicMs();
  look_utc_ = clock_.UtcMs();
}

void SleepWatcher::Watch() {
  if (watching_) return;
  watching_ = true;
  Baseline();
  connector_ =
      new BusConnector(QDBusConnection::SystemBus, BusConnector::UniqueName("tickwell-sleep"), this,
                       [this](QDBusConnection c) { Connected(c); });
}

void SleepWatcher::Connected(QDBusConnection connection) {
  // Deleted later, not at once: this runs inside the callback that the connector was given.
  connector_->deleteLater();
  connector_ = nullptr;
  if (!connection.isConnected()) {
    QDBusConnection::disconnectFromBus(connection.name());
    Settled();
    return;
  }
  bus_ = connection;
  connected_ = true;
  // Any sender: naming logind's well-known name here would make the bus
  // library ask for its owner and wait for the answer. The sender is
  // checked against the owner asked for below.
  bus_.connect(QString(), QStringLiteral("/org/freedesktop/login1"),
               QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
               this, SLOT(PrepareForSleep(bool, QDBusMessage)));
  bus_.connect(kBusService, QStringLiteral("/org/freedesktop/DBus"), kBusService,
               QStringLiteral("NameOwnerChanged"), {kLogind}, QString(), this,
               SLOT(NameOwnerChanged(QString, QString, QString)));
  // Asked after subscribing, so that an owner change between the two steps is not missed.
  AskOwner();
}

void SleepWatcher::AskOwner() {
  QDBusMessage ask =
      QDBusMessage::createMethodCall(kBusService, QStringLiteral("/org/freedesktop/DBus"),
                                     kBusService, QStringLiteral("GetNameOwner"));
  ask << kLogind;
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(ask, kReplyMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    const QDBusPendingReply<QString> reply = *w;
    // An error or a timeout leaves logind_ as it was, and while that is empty Look() does the
    // finding.
    if (reply.isValid()) logind_ = reply.value();
    Settled();
  });
}

void SleepWatcher::Settled() {
  // From here on the clocks are counted from now (a sleep before the watch
  // began is no concern of it).
  Baseline();
  if (settled_) return;
  settled_ = true;
  if (on_settled) on_settled();
}

void SleepWatcher::NameOwnerChanged(const QString& name, const QString&, const QString& after) {
  // An empty new owner means that logind left the bus, which hands the finding back to Look().
  if (name == kLogind) logind_ = after;
}

void SleepWatcher::PrepareForSleep(bool start, const QDBusMessage& message) {
  if (logind_.isEmpty() || message.service() != logind_) return;
  if (start) {
    asleep_ = true;
    sleep_utc_ = clock_.UtcMs();
    return;
  }
  if (!asleep_) return;
  asleep_ = false;
  // Takes this sleep into the baseline, or a later Look() without logind would report it a second
  // time.
  Baseline();
  if (on_resume) on_resume(sleep_utc_, clock_.UtcMs());
}

void SleepWatcher::Look() {
  if (!watching_) return;
  const long long lead = clock_.BoottimeMs() - clock_.MonotonicMs();
  const long long utc = clock_.UtcMs();
  const long long before = look_utc_;
  // With a lead of 5000 at the last look and 605000 now, 600000 ms were slept; a difference of 3
  // ms is only the gap between two readings.
  const bool slept = lead - lead_ms_ > kSleptMs;
  // Stored even when logind does the reporting, so that an old sleep does not surface once logind
  // is gone.
  lead_ms_ = lead;
  look_utc_ = utc;
  // logind tells of its sleeps itself.
  if (slept && !FromLogind() && on_resume) on_resume(before, utc);
}
