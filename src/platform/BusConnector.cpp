// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/BusConnector.h"

#include <QFileInfo>
#include <QMetaObject>
#include <utility>

BusConnector::BusConnector(QDBusConnection::BusType type, QString name, QObject* parent,
                           std::function<void(QDBusConnection)> done)
    : QObject(parent), done_(std::move(done)) {
  thread_ = std::jthread([this, type, name = std::move(name)] {
    QDBusConnection connection = QDBusConnection::connectToBus(type, name);
    // Delivered on the parent's thread; dropped if the connector is gone by
    // then (its destructor joins this thread first).
    QMetaObject::invokeMethod(
        this,
        [this, connection] {
          if (done_) std::exchange(done_, nullptr)(connection);
        },
        Qt::QueuedConnection);
  });
}

BusConnector::~BusConnector() {
  if (thread_.joinable()) thread_.join();
}

bool BusConnector::SessionBusKnown() {
  if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}
