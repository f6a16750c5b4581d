#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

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

TEST(SingleInstance, AHolderThatCannotBeReachedStillWins) {
  // The lock is held, but nobody listens (a start of the same moment that
  // has not opened its socket, and never does here): the later start gives
  // up after a while and does not run.
  ScratchDir dir;
  QLockFile held(dir.File("Kvvzy1470.lock"));
  ASSERT_TRUE(held.tryLock(0));
  LocalSingleInstance later(kName, dir.Dir());
  EXPECT_FALSE(later.Claim());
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
