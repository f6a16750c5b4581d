// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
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
#include <optional>
#include <vector>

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

// A caller that floods and stays connected is no later start: the holder
// hangs up on it at once and does not come forward, also when a request
// follows on the same connection. Later starts still get through meanwhile.
TEST(SingleInstance, ACallerThatFloodsAndStaysIsDropped) {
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

  struct Case {
    const char* name;
    QByteArray bytes;
  };
  const Case cases[] = {
      {"junk", "hello\n"},
      {"a flood", QByteArray(256 * 1024, 'a')},
      {"a request with junk before it", "xactivate\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // Sends what the socket takes, letting the holder read, until all is
    // sent or the holder has hung up.
    qsizetype sent = 0;
    bool hung_up = false;
    QDeadlineTimer deadline(5000);
    while (sent < c.bytes.size() && !hung_up && !deadline.hasExpired()) {
      const ssize_t n = ::send(fd, c.bytes.constData() + sent,
                               static_cast<std::size_t>(c.bytes.size() - sent), MSG_NOSIGNAL);
      if (n > 0)
        sent += n;
      else if (n < 0 && errno == EPIPE)
        hung_up = true;
      else
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // The caller stays connected; the holder must close its end.
    while (!hung_up && !deadline.hasExpired()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      char byte;
      const ssize_t n = ::recv(fd, &byte, 1, 0);
      hung_up = n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR);
    }
    EXPECT_TRUE(hung_up) << "the holder keeps the connection after " << sent << " bytes";
    // A request on the same connection, if it still takes one, is not heard.
    ::send(fd, "activate\n", 9, MSG_NOSIGNAL);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(activations, 0);
    ::close(fd);
  }
  // A real later start is still heard.
  LocalSingleInstance later(kName, dir.Dir());
  EXPECT_FALSE(later.Claim());
  EXPECT_TRUE(WaitForActivations(activations, 1));
}

constexpr uid_t kNobody = 65534;

// The user's runtime folder is taken only when it is a folder of this user's
// that nobody else may write into; else the cache's folder.
TEST(SingleInstance, TheRuntimeFolderIsTakenOnlyWhenItIsTheUsersOwn) {
  ScratchDir dir;
  const QString cache = dir.File("cache");
  const QString in_cache = dir.File("cache/tickwell");
  const uid_t me = ::geteuid();
  const auto folder = [&](const char* name, mode_t mode) {
    const QString path = dir.File(QString::fromUtf8(name));
    ::mkdir(QFile::encodeName(path).constData(), 0700);
    ::chmod(QFile::encodeName(path).constData(), mode);
    return path;
  };
  dir.Write("a-file", "x");
  QFile::link(folder("private", 0700), dir.File("link-to-private"));
  struct Case {
    const char* name;
    QString runtime;
    QString expected;
  };
  std::vector<Case> cases = {
      {"a private folder of the user's", folder("private", 0700), dir.File("private")},
      {"readable by others, written by the user only", folder("readable", 0755),
       dir.File("readable")},
      {"missing", dir.File("missing"), in_cache},
      {"a file", dir.File("a-file"), in_cache},
      {"a link to the user's folder", dir.File("link-to-private"), in_cache},
      {"writable by the group", folder("group", 0770), in_cache},
      {"writable by everyone", folder("world", 01777), in_cache},
  };
  // Another user's folder: one made here and given away as root can; the
  // root folder (root's) otherwise.
  if (me == 0) {
    const QString theirs = folder("theirs", 0700);
    ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), kNobody, kNobody), 0);
    cases.push_back({"another user's folder", theirs, in_cache});
  } else {
    cases.push_back({"another user's folder", QStringLiteral("/"), in_cache});
  }
  for (const Case& c : cases) {
    EXPECT_EQ(LocalSingleInstance::ChooseDirectory(c.runtime, cache, me), c.expected) << c.name;
  }
}

// Every start of the user agrees on one folder, whatever XDG_RUNTIME_DIR
// holds: a later start without it, or with one that is wrong, finds the
// first and ends. The name is the test's own, so a copy of the program that
// runs for the user on this machine is not met.
TEST(SingleInstance, StartsWithAndWithoutARuntimeDirectoryAgree) {
  ScratchDir dir;
  ScopedEnv forced("TICKWELL_LOCK_DIR", std::nullopt);
  ScopedEnv cache("XDG_CACHE_HOME", QFile::encodeName(dir.File("cache")));
  ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
  const QString name = QStringLiteral("agree-%1").arg(::getpid());
  const QString chosen = LocalSingleInstance::ChooseDirectory(
      QStringLiteral("/run/user/%1").arg(::geteuid()), dir.File("cache"), ::geteuid());

  QDir().mkpath(dir.File("own-runtime"));
  QFile::setPermissions(dir.File("own-runtime"),
                        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  runtime.Set(QFile::encodeName(dir.File("own-runtime")));
  LocalSingleInstance first(name);
  int activations = 0;
  first.on_activate = [&] { ++activations; };
  ASSERT_TRUE(first.Claim());
  EXPECT_TRUE(QFileInfo::exists(QDir(chosen).filePath(name + ".lock"))) << chosen.toStdString();
  if (chosen == dir.File("cache/tickwell")) {
    // Made for the lock, for this user alone.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(chosen).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
  }

  dir.Write("a-file", "x");
  QDir().mkpath(dir.File("theirs"));
  if (::geteuid() == 0)
    ::chown(QFile::encodeName(dir.File("theirs")).constData(), kNobody, kNobody);
  struct Case {
    const char* name;
    std::optional<QByteArray> runtime;
  };
  const Case cases[] = {
      {"unset", std::nullopt},
      {"a file", QFile::encodeName(dir.File("a-file"))},
      {"another user's folder", ::geteuid() == 0 ? QFile::encodeName(dir.File("theirs")) : "/"},
      {"a folder that is not there", QFile::encodeName(dir.File("missing"))},
      {"empty", QByteArray()},
  };
  int expected = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    runtime.Set(c.runtime);
    EXPECT_EQ(LocalSingleInstance::DefaultDirectory(), chosen);
    LocalSingleInstance later(name);
    later.on_activate = [] { ADD_FAILURE() << "a later start never listens"; };
    EXPECT_FALSE(later.Claim());
    EXPECT_TRUE(WaitForActivations(activations, ++expected));
  }
  EXPECT_FALSE(QFileInfo::exists(dir.File("missing")));
}

TEST(SingleInstance, TestRunsKeepALockOfTheirOwn) {
  ScratchDir dir;
  ScopedEnv forced("TICKWELL_LOCK_DIR", QFile::encodeName(dir.File("locks")));
  EXPECT_EQ(LocalSingleInstance::DefaultDirectory(), dir.File("locks"));
  forced.Set("relative/locks");
  EXPECT_NE(LocalSingleInstance::DefaultDirectory(), QStringLiteral("relative/locks"));
}

}  // namespace
