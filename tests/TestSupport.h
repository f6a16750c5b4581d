#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <optional>

// A scratch folder that stands in for the executable's directory; removed
// at the end of the test, so no test touches a real user's files.
class ScratchDir {
 public:
  ScratchDir();
  // The folder with a trailing separator, like exe_dir.
  QString Dir() const;
  QString File(const QString& name) const { return Dir() + name; }
  void Write(const QString& name, const QByteArray& bytes) const;
  QByteArray Read(const QString& name) const;

 private:
  QTemporaryDir dir_;
};

// The directory the build puts the executable and its default files in.
QString BuiltExeDir();

// Text in the Japanese Windows code page (CP932), the bytes of a settings
// file written on Windows.
QByteArray Cp932(const char* utf8);

// The id of a process that has ended, for files named after a process.
qint64 EndedProcessId();

// The lines of a file, each with its own line end (CR, LF or CRLF); the last
// line may have none.
QList<QByteArray> LinesWithEnds(const QByteArray& bytes);

// Runs fn in a child process that file permissions bind: as this user, or,
// when the tests run as root (who may write anywhere), as the user "nobody"
// after the files and folders at paths (and what they hold) are handed to
// it. The child's exit code is fn's result; nothing when the child could not
// take the unprivileged user.
std::optional<int> RunUnprivileged(const QStringList& paths, const std::function<int()>& fn);

// Runs fn in a forked child process (for limits that must not bind the test
// itself); its exit code, 128 + the signal when it was killed, -1 when it
// could not be started.
int RunInChild(const std::function<int()>& fn);
