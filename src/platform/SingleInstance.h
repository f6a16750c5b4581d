// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <map>
#include <memory>

class QSocketNotifier;

// One running copy of the program per user. The first start holds the name;
// a later start asks the holder to come to the front and ends.
class SingleInstance {
 public:
  virtual ~SingleInstance() = default;
  // True when this process is now the one running copy and listens for later
  // starts. False when another copy holds the name; it has been asked to
  // come to the front (as far as it could be reached).
  virtual bool Claim() = 0;
  // Runs in the holder each time a later start asks it to come to the front.
  std::function<void()> on_activate;
};

// A lock file plus a local socket, both named after the given name, in a
// directory that only this user can reach (DefaultDirectory).
// The lock decides who runs: it is taken atomically, so of two starts at the
// same moment exactly one gets it, and the system lets it go with the process
// that held it, however that process ended. The socket carries the request to come to the
// front and accepts connections from the same user only. It is a plain Unix
// socket watched by the event loop, so the program needs no network library.
class LocalSingleInstance : public SingleInstance {
 public:
  explicit LocalSingleInstance(const QString& name, QString dir = DefaultDirectory());
  ~LocalSingleInstance() override;
  bool Claim() override;

  QString LockPath() const;
  QString SocketPath() const;
  // The one folder every start of this user agrees on, whatever its
  // environment says: ChooseDirectory of /run/user/<uid> and the user's cache.
  // TICKWELL_LOCK_DIR, when set to an absolute path, is used instead: test
  // runs give each run a lock of its own there, so that they meet neither
  // each other nor the user's own running copy.
  static QString DefaultDirectory();
  // The user's runtime folder when it is usable: a directory (not a link)
  // that belongs to uid and that nobody else may write into. Else the
  // folder "tickwell" in the user's cache folder. XDG_RUNTIME_DIR is not
  // asked: a start from a terminal may lack it or carry another user's,
  // and Qt's stand-in for a missing one is a folder of its own in /tmp.
  static QString ChooseDirectory(const QString& user_runtime, const QString& cache_home,
                                 unsigned uid);

 private:
  struct Caller;

  enum class Lock { kTaken, kHeld, kUnusable };
  Lock TakeLock();
  void ReleaseLock();
  bool AskHolderToComeForward();
  void Listen();
  void StopListening();
  void TakeCallers();
  void ReadCaller(int fd);
  void DropCaller(int fd);

  QString name_;
  QString dir_;
  int lock_fd_ = -1;    // the open lock file while this process holds it
  int listen_fd_ = -1;  // -1 while not listening
  std::unique_ptr<QSocketNotifier> listen_notifier_;
  // Later starts that connected and have not sent their whole request yet,
  // by socket.
  std::map<int, std::unique_ptr<Caller>> callers_;
};
