// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SingleInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThread>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

const QByteArray kActivate = QByteArrayLiteral("activate\n");
// How long a later start keeps trying to reach the holder: the holder may be
// a start of the same moment that has the lock but does not listen yet.
constexpr int kReachHolderMs = 3000;
constexpr int kRetryMs = 50;
// How long a later start waits for the holder's socket to take its request.
constexpr int kSendMs = 500;
// How much of a caller's bytes are taken at a time.
constexpr std::size_t kReadChunk = 64;

// Fills a Unix socket address with the path; false when the path does not
// fit (the socket then cannot be used at all).
bool SocketAddress(const QString& path, sockaddr_un& address) {
  const QByteArray bytes = QFile::encodeName(path);
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (bytes.isEmpty() || static_cast<std::size_t>(bytes.size()) >= sizeof address.sun_path)
    return false;
  std::memcpy(address.sun_path, bytes.constData(), static_cast<std::size_t>(bytes.size()));
  return true;
}

// True when the process at the other end of the socket runs as this user.
bool PeerIsThisUser(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
  return peer.uid == geteuid();
}

void CloseFd(int fd) {
  // A close interrupted by a signal has still closed the socket on Linux.
  ::close(fd);
}

}  // namespace

// A later start that has connected (kept by its socket): what it sent so
// far, and the watch that tells when it sends more.
struct LocalSingleInstance::Caller {
  QByteArray received;
  std::unique_ptr<QSocketNotifier> notifier;
};

LocalSingleInstance::LocalSingleInstance(const QString& name, QString dir)
    : name_(name), dir_(std::move(dir)) {}

LocalSingleInstance::~LocalSingleInstance() {
  // Stop listening before the lock goes, so no later start finds a socket
  // without a holder.
  StopListening();
  ReleaseLock();
}

QString LocalSingleInstance::DefaultDirectory() {
  const QString forced = qEnvironmentVariable("TICKWELL_LOCK_DIR");
  if (QDir::isAbsolutePath(forced)) return forced;
  const uid_t uid = ::geteuid();
  // The cache folder as the XDG rules give it: XDG_CACHE_HOME when it is an
  // absolute path, else ~/.cache of HOME, else of the user's entry.
  QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
  if (!QDir::isAbsolutePath(cache)) {
    QString home = qEnvironmentVariable("HOME");
    if (!QDir::isAbsolutePath(home)) {
      const passwd* entry = ::getpwuid(uid);
      home = entry && entry->pw_dir ? QFile::decodeName(entry->pw_dir) : QDir::homePath();
    }
    cache = home + QStringLiteral("/.cache");
  }
  return ChooseDirectory(QStringLiteral("/run/user/%1").arg(uid), cache, uid);
}

QString LocalSingleInstance::ChooseDirectory(const QString& user_runtime, const QString& cache_home,
                                             unsigned uid) {
  struct stat st {};
  if (::lstat(QFile::encodeName(user_runtime).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
      st.st_uid == uid && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0)
    return user_runtime;
  return QDir::cleanPath(cache_home + QStringLiteral("/tickwell"));
}

QString LocalSingleInstance::LockPath() const { return QDir(dir_).filePath(name_ + ".lock"); }

QString LocalSingleInstance::SocketPath() const { return QDir(dir_).filePath(name_); }

bool LocalSingleInstance::Claim() {
  // A folder made here is for this user alone (the cache's "tickwell").
  if (!QFileInfo::exists(dir_)) {
    QDir().mkpath(QFileInfo(QDir::cleanPath(dir_)).absolutePath());
    ::mkdir(QFile::encodeName(dir_).constData(), 0700);
  }
  const QDeadlineTimer deadline(kReachHolderMs);
  for (;;) {
    switch (TakeLock()) {
      case Lock::kTaken:
        Listen();
        return true;
      case Lock::kUnusable:
        // Without a lock there is no telling whether another copy runs; the
        // program is better running twice than not at all.
        std::fprintf(stderr,
                     "tickwell: cannot use the lock file %s: %s; not checking for "
                     "another running copy\n",
                     qPrintable(LockPath()), std::strerror(errno));
        return true;
      case Lock::kHeld:
        break;
    }
    // Someone holds the lock: ask it to come forward. When it cannot be
    // reached yet (it has just started, or is ending), try again for a while.
    if (AskHolderToComeForward() || deadline.hasExpired()) return false;
    QThread::msleep(kRetryMs);
  }
}

LocalSingleInstance::Lock LocalSingleInstance::TakeLock() {
  const QByteArray path = QFile::encodeName(LockPath());
  // A holder that ends removes the file while it still holds it. A start
  // that opened the file just before may then lock the removed file, so the
  // lock counts only while the name still leads to the file locked.
  for (int attempt = 0; attempt < 5; ++attempt) {
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return Lock::kUnusable;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int why = errno;
      CloseFd(fd);
      errno = why;
      return why == EWOULDBLOCK ? Lock::kHeld : Lock::kUnusable;
    }
    struct stat held {};
    struct stat named {};
    if (::fstat(fd, &held) == 0 && ::stat(path.constData(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
      // The holder's process number, for whoever looks at the file.
      const QByteArray pid = QByteArray::number(static_cast<qint64>(::getpid())) + '\n';
      if (::ftruncate(fd, 0) == 0) {
        const ssize_t written = ::write(fd, pid.constData(), static_cast<std::size_t>(pid.size()));
        static_cast<void>(written);  // only a note: the lock itself is what counts
      }
      lock_fd_ = fd;
      return Lock::kTaken;
    }
    CloseFd(fd);
  }
  return Lock::kHeld;
}

void LocalSingleInstance::ReleaseLock() {
  if (lock_fd_ < 0) return;
  // Removed while still held, so no start can lock a file about to go.
  ::unlink(QFile::encodeName(LockPath()).constData());
  CloseFd(lock_fd_);
  lock_fd_ = -1;
}

bool LocalSingleInstance::AskHolderToComeForward() {
  sockaddr_un address;
  if (!SocketAddress(SocketPath(), address)) return false;
  // Never blocking: a holder too busy to take the connection (its queue of
  // callers full) counts as not reached yet.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  bool sent = false;
  // Only a holder of this user's is asked: the socket's folder is this
  // user's alone, and the peer is checked all the same.
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
      PeerIsThisUser(fd)) {
    const QDeadlineTimer deadline(kSendMs);
    qsizetype done = 0;
    while (done < kActivate.size() && !deadline.hasExpired()) {
      const ssize_t n = ::send(fd, kActivate.constData() + done,
                               static_cast<std::size_t>(kActivate.size() - done), MSG_NOSIGNAL);
      if (n > 0) {
        done += n;
      } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        pollfd wait{fd, POLLOUT, 0};
        ::poll(&wait, 1, static_cast<int>(deadline.remainingTime()));
      } else {
        break;
      }
    }
    sent = done == kActivate.size();
  }
  CloseFd(fd);
  return sent;
}

void LocalSingleInstance::Listen() {
  sockaddr_un address;
  if (!SocketAddress(SocketPath(), address)) return;  // runs on; later starts just end
  // A socket file left by a holder that was killed would block the bind;
  // with the lock held it is certainly nobody's.
  ::unlink(address.sun_path);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return;
  // The socket is for this user alone: its mode is set before anyone can be
  // told to use it (the lock is taken, but later starts only connect once
  // listen has been called), and every caller's user is checked.
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::chmod(address.sun_path, S_IRUSR | S_IWUSR) != 0 || ::listen(fd, 8) != 0) {
    ::unlink(address.sun_path);
    CloseFd(fd);
    return;
  }
  listen_fd_ = fd;
  listen_notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  QObject::connect(listen_notifier_.get(), &QSocketNotifier::activated, listen_notifier_.get(),
                   [this] { TakeCallers(); });
}

void LocalSingleInstance::StopListening() {
  while (!callers_.empty()) DropCaller(callers_.begin()->first);
  if (listen_fd_ < 0) return;
  listen_notifier_.reset();
  sockaddr_un address;
  if (SocketAddress(SocketPath(), address)) ::unlink(address.sun_path);
  CloseFd(listen_fd_);
  listen_fd_ = -1;
}

void LocalSingleInstance::TakeCallers() {
  for (;;) {
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR) continue;
      return;  // none waiting (EAGAIN), or nothing to be done about it
    }
    if (!PeerIsThisUser(fd)) {
      CloseFd(fd);
      continue;
    }
    auto caller = std::make_unique<Caller>();
    caller->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(caller->notifier.get(), &QSocketNotifier::activated, caller->notifier.get(),
                     [this, fd] { ReadCaller(fd); });
    callers_.emplace(fd, std::move(caller));
    // The request may already be waiting when the connection is taken.
    ReadCaller(fd);
  }
}

void LocalSingleInstance::ReadCaller(int fd) {
  const auto found = callers_.find(fd);
  if (found == callers_.end()) return;
  Caller& caller = *found->second;
  char buffer[kReadChunk];
  for (;;) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n > 0) {
      caller.received.append(buffer, n);
      if (caller.received.startsWith(kActivate)) {
        DropCaller(fd);
        if (on_activate) on_activate();
        return;
      }
      // Anything but the start of a request is from nobody we know (so is
      // more than a request, which cannot be its start).
      if (!kActivate.startsWith(caller.received)) {
        DropCaller(fd);
        return;
      }
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return;  // the rest comes later
    DropCaller(fd);                        // the caller hung up before asking
    return;
  }
}

void LocalSingleInstance::DropCaller(int fd) {
  const auto found = callers_.find(fd);
  if (found == callers_.end()) return;
  // The watch goes before the socket it watches.
  found->second->notifier.reset();
  CloseFd(fd);
  callers_.erase(found);
}
