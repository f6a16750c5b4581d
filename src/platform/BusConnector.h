// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <functional>
#include <thread>

// Connects to a message bus on a thread of its own: the handshake with the
// bus daemon is a blocking round trip in the bus library, and the user
// interface thread never waits on the bus. `done` runs once, on the thread
// of `parent`, with the connection (isConnected() is false where there is
// no bus). The thread is joined when the connector goes.
class BusConnector : public QObject {
 public:
  BusConnector(QDBusConnection::BusType type, QString name, QObject* parent,
               std::function<void(QDBusConnection)> done);
  ~BusConnector() override;

  // Whether a session bus can be reached without starting one: its address
  // is set, or the user's runtime folder holds the bus's socket. (Left to
  // itself the bus library would launch a bus daemon of its own.)
  static bool SessionBusKnown();
  // A name for a connection of its own (a name already in use would give
  // that connection again).
  static QString UniqueName(const char* stem);
  // The bus's address: the one set in the environment, else the usual one
  // (the system's socket; the session's in the user's runtime folder).
  static QString Address(QDBusConnection::BusType type);

 private:
  std::function<void(QDBusConnection)> done_;
  std::jthread thread_;
};
