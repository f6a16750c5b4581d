#pragma once

#include <QString>
#include <functional>
#include <memory>

class QLocalServer;
class QLockFile;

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
// directory that only this user can reach (the user's runtime directory).
// The lock decides who runs: it is taken atomically, so of two starts at the
// same moment exactly one gets it, and a lock left by a process that no
// longer runs is taken over. The socket carries the request to come to the
// front and accepts connections from the same user only.
class LocalSingleInstance : public SingleInstance {
 public:
  explicit LocalSingleInstance(const QString& name, QString dir = DefaultDirectory());
  ~LocalSingleInstance() override;
  bool Claim() override;

  QString LockPath() const;
  QString SocketPath() const;
  // The user's runtime directory ($XDG_RUNTIME_DIR, or Qt's private stand-in).
  static QString DefaultDirectory();

 private:
  bool AskHolderToComeForward();
  void Listen();

  QString name_;
  QString dir_;
  std::unique_ptr<QLockFile> lock_;
  std::unique_ptr<QLocalServer> server_;
};
