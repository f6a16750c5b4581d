#include "platform/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>

namespace {

const char kActivate[] = "activate\n";
// How long a later start keeps trying to reach the holder: the holder may be
// a start of the same moment that has the lock but does not listen yet.
constexpr int kReachHolderMs = 3000;
constexpr int kRetryMs = 50;

}  // namespace

LocalSingleInstance::LocalSingleInstance(const QString& name, QString dir)
    : name_(name), dir_(std::move(dir)) {}

LocalSingleInstance::~LocalSingleInstance() {
  // Stop listening before the lock goes, so no later start finds a socket
  // without a holder.
  server_.reset();
  lock_.reset();
}

QString LocalSingleInstance::DefaultDirectory() {
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (!runtime.isEmpty()) return runtime;
  // No usable runtime directory (XDG_RUNTIME_DIR names a missing folder):
  // the user's own cache folder still belongs to this user alone.
  return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
         QStringLiteral("/tickwell");
}

QString LocalSingleInstance::LockPath() const { return QDir(dir_).filePath(name_ + ".lock"); }

QString LocalSingleInstance::SocketPath() const { return QDir(dir_).filePath(name_); }

bool LocalSingleInstance::Claim() {
  QDir().mkpath(dir_);
  lock_ = std::make_unique<QLockFile>(LockPath());
  // Only a holder that no longer runs makes the lock stale, never its age:
  // the program runs for weeks.
  lock_->setStaleLockTime(0);
  const QDeadlineTimer deadline(kReachHolderMs);
  for (;;) {
    if (lock_->tryLock(0)) {
      Listen();
      return true;
    }
    // Someone holds the lock: ask it to come forward. When it cannot be
    // reached yet (it has just started, or is ending), try again for a while.
    if (AskHolderToComeForward() || deadline.hasExpired()) break;
    QThread::msleep(kRetryMs);
  }
  lock_.reset();
  return false;
}

bool LocalSingleInstance::AskHolderToComeForward() {
  QLocalSocket socket;
  socket.connectToServer(SocketPath());
  if (!socket.waitForConnected(500)) return false;
  socket.write(kActivate);
  const bool sent = socket.waitForBytesWritten(500);
  socket.disconnectFromServer();
  return sent;
}

void LocalSingleInstance::Listen() {
  // A socket file left by a holder that was killed would block the listen;
  // with the lock held it is certainly nobody's.
  QLocalServer::removeServer(SocketPath());
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(SocketPath())) return;  // runs on; later starts just end
  QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] {
    while (QLocalSocket* client = server_->nextPendingConnection()) {
      QObject::connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
      // The request may already be waiting when the connection is taken.
      const auto read = [this, client] {
        if (!client->readAll().contains(kActivate)) return;
        client->disconnectFromServer();
        if (on_activate) on_activate();
      };
      QObject::connect(client, &QLocalSocket::readyRead, client, read);
      if (client->bytesAvailable() > 0) read();
    }
  });
}
