// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/BusConnector.h"

#include <QFileInfo>
#include <QMetaObject>
#include <utility>

BusConnector::BusConnector(QDBusConnection::BusType type, QString name, QObject* parent,
                           std::function<void(QDBusConnection)> done)
    : QObject(parent), done_(std::move(done)) {
  const QString address = Address(type);
  thread_ = std::jthread([this, address, name = std::move(name)] {
    // The address read now, not the one the bus library read once for the
    // whole process.
    QDBusConnection connection = QDBusConnection::connectToBus(address, name);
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

QString BusConnector::UniqueName(const char* stem) {
  static int made = 0;
  return QString::fromLatin1(stem) + QLatin1Char('-') + QString::number(++made);
}

QString BusConnector::Address(QDBusConnection::BusType type) {
  if (type == QDBusConnection::SystemBus) {
    const QString set = qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS");
    return set.isEmpty() ? QStringLiteral("unix:path=/run/dbus/system_bus_socket") : set;
  }
  const QString set = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
  if (!set.isEmpty()) return set;
  return QStringLiteral("unix:path=") + qEnvironmentVariable("XDG_RUNTIME_DIR") +
         QStringLiteral("/bus");
}

bool BusConnector::SessionBusKnown() {
  if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}
