#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <cstring>

#include "TestSupport.h"
#include "platform/SingleInstance.h"

namespace {

const QString kName = QStringLiteral("Kvvzy1470");

// Lets the holder's event loop run until it was asked to come forward.
bool WaitForActivations(const int& count, int expected) {
  QDeadlineTimer deadline(5000);
  while (count < expected && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return count == expected;
}

TEST(SingleInstance, SecondStartEndsAndBringsTheFirstForward) {
  ScratchDir dir;
  LocalSingleInstance first(kName, dir.Dir());
  int activations = 0;
  first.on_activate = [&] { ++activations; };
  ASSERT_TRUE(first.Claim());
  EXPECT_TRUE(QFileInfo::exists(dir.File("Kvvzy1470.lock")));

  for (int start = 1; start <= 2; ++start) {
    LocalSingleInstance later(kName, dir.Dir());
    later.on_activate = [] { ADD_FAILURE() << "a later start never listens"; };
    EXPECT_FALSE(later.Claim());
    EXPECT_TRUE(WaitForActivations(activations, start));
  }
  // The lock stays with the first.
  EXPECT_TRUE(QFileInfo::exists(dir.File("Kvvzy1470.lock")));
}

TEST(SingleInstance, TheSocketIsForThisUserOnly) {
  ScratchDir dir;
  LocalSingleInstance first(kName, dir.Dir());
  ASSERT_TRUE(first.Claim());
  const QFileInfo socket(first.SocketPath());
  ASSERT_TRUE(socket.exists());
  const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                    QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
  EXPECT_EQ(socket.permissions() & others, QFile::Permissions()) << Qt::hex << socket.permissions();
}

TEST(SingleInstance, NamesAreSeparate) {
  ScratchDir dir;
  LocalSingleInstance first(kName, dir.Dir());
  ASSERT_TRUE(first.Claim());
  LocalSingleInstance other(QStringLiteral("another"), dir.Dir());
  EXPECT_TRUE(other.Claim());
}

TEST(SingleInstance, TheNameIsFreeAgainWhenTheHolderEnds) {
  ScratchDir dir;
  {
    LocalSingleInstance first(kName, dir.Dir());
    ASSERT_TRUE(first.Claim());
  }
  EXPECT_FALSE(QFileInfo::exists(dir.File("Kvvzy1470.lock")));
  LocalSingleInstance next(kName, dir.Dir());
  int activations = 0;
  next.on_activate = [&] { ++activations; };
  ASSERT_TRUE(next.Claim());
  LocalSingleInstance later(kName, dir.Dir());
  EXPECT_FALSE(later.Claim());
  EXPECT_TRUE(WaitForActivations(activations, 1));
}

TEST(SingleInstance, ASocketFileLeftBehindDoesNotBlock) {
  ScratchDir dir;
  dir.Write(kName, "left by a holder that was killed");
  LocalSingleInstance first(kName, dir.Dir());
  int activations = 0;
  first.on_activate = [&] { ++activations; };
  ASSERT_TRUE(first.Claim());
  LocalSingleInstance later(kName, dir.Dir());
  EXPECT_FALSE(later.Claim());
  EXPECT_TRUE(WaitForActivations(activations, 1));
}

// Another process that holds the lock file, as a copy of the program that
// has not opened its socket yet would. The child only makes system calls
// until it is killed.
class LockHolder {
 public:
  explicit LockHolder(const QString& path) {
    const QByteArray file = QFile::encodeName(path);
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      const int fd = ::open(file.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      const char held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
      if (::write(ready[1], &held, 1) != 1) ::_exit(1);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char held = 'n';
    holds_ = pid_ > 0 && ::read(ready[0], &held, 1) == 1 && held == 'y';
    ::close(ready[0]);
  }
  ~LockHolder() { Kill(); }
  bool Holds() const { return holds_; }
  // Ends it as a crash would: nothing of it gets to clean up.
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  bool holds_ = false;
};

TEST(SingleInstance, AHolderThatCannotBeReachedStillWins) {
  // The lock is held, but nobody listens (a start of the same moment that
  // has not opened its socket, and never does here): the later start gives
  // up after a while and does not run.
  ScratchDir dir;
  LockHolder holder(dir.File("Kvvzy1470.lock"));
  ASSERT_TRUE(holder.Holds());
  LocalSingleInstance later(kName, dir.Dir());
  EXPECT_FALSE(later.Claim());
}

TEST(SingleInstance, ALockLeftByAKilledHolderIsTakenOver) {
  ScratchDir dir;
  LockHolder holder(dir.File("Kvvzy1470.lock"));
  ASSERT_TRUE(holder.Holds());
  holder.Kill();
  // The killed holder's file is still there, with its content.
  ASSERT_TRUE(QFileInfo::exists(dir.File("Kvvzy1470.lock")));
  LocalSingleInstance next(kName, dir.Dir());
  EXPECT_TRUE(next.Claim());
}

TEST(SingleInstance, RunsWhenTheLockCannotBeMade) {
  // A lock file that cannot be opened (a folder in its place) says nothing
  // of another copy: the program runs rather than not at all.
  ScratchDir dir;
  ASSERT_TRUE(QDir(dir.Dir()).mkdir(QStringLiteral("Kvvzy1470.lock")));
  LocalSingleInstance first(kName, dir.Dir());
  EXPECT_TRUE(first.Claim());
}

TEST(SingleInstance, OnlyTheRequestBringsTheHolderForward) {
  ScratchDir dir;
  LocalSingleInstance first(kName, dir.Dir());
  int activations = 0;
  first.on_activate = [&] { ++activations; };
  ASSERT_TRUE(first.Claim());
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray path = QFile::encodeName(first.SocketPath());
  ASSERT_LT(static_cast<std::size_t>(path.size()), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
  const auto send = [&](const QByteArray& bytes) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::write(fd, bytes.constData(), static_cast<std::size_t>(bytes.size())), bytes.size());
    return fd;
  };
  struct Case {
    QByteArray bytes;
    bool activates;
  };
  const Case cases[] = {
      {"hello\n", false},              // something else
      {QByteArray(4096, 'a'), false},  // a flood
      {"activ", false},                // a request cut short, the caller gone
      {"activate\n", true},
  };
  for (const Case& c : cases) {
    const int before = activations;
    ::close(send(c.bytes));
    // A later, whole request still gets through after each.
    ::close(send("activate\n"));
    EXPECT_TRUE(WaitForActivations(activations, before + (c.activates ? 2 : 1)))
        << c.bytes.left(16).toStdString() << ": " << activations - before;
  }
  // A request in two pieces, the second after the holder saw the first.
  const int before = activations;
  const int fd = send("acti");
  QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_EQ(::write(fd, "vate\n", 5), 5);
  EXPECT_TRUE(WaitForActivations(activations, before + 1));
  ::close(fd);
}

TEST(SingleInstance, LivesInTheUsersRuntimeDirectory) {
  const bool was_set = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
  const QByteArray old = qgetenv("XDG_RUNTIME_DIR");
  ScratchDir dir;
  QFile::setPermissions(dir.Dir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.Dir()));
  EXPECT_EQ(QDir(LocalSingleInstance::DefaultDirectory()), QDir(dir.Dir()));
  // A runtime directory that does not exist: still somewhere of this user's.
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.File("missing")));
  const QString fallback = LocalSingleInstance::DefaultDirectory();
  EXPECT_FALSE(fallback.isEmpty());
  EXPECT_TRUE(QDir::isAbsolutePath(fallback)) << fallback.toStdString();
  if (was_set)
    qputenv("XDG_RUNTIME_DIR", old);
  else
    qunsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
