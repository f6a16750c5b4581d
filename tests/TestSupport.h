// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QProcessEnvironment>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>
#include <functional>
#include <numbers>
#include <optional>

#include "platform/Color.h"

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
// The sound engine module the build put there, which the tests' players use.
inline QString BuiltSoundModule() { return BuiltExeDir() + QStringLiteral("tickwell_audio.so"); }

// Text in the Japanese Windows code page (CP932), the bytes of a settings
// file written on Windows.
QByteArray Cp932(const char* utf8);

// The angles of the faces and dials the tests work out, in radians.
inline constexpr double kPi = std::numbers::pi;

// A colour as the pixels of a picture hold it, without alpha.
inline QRgb Rgb(TColor c) { return ColorToRgb(c) & 0xFFFFFF; }

// Sets an environment variable (or unsets it, given nothing) for a scope
// and puts the old value back at its end.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<QByteArray> value)
      : name_(name),
        old_(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt) {
    Set(value);
  }
  ~ScopedEnv() { Set(old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  void Set(const std::optional<QByteArray>& value) const {
    if (value)
      qputenv(name_, *value);
    else
      qunsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<QByteArray> old_;
};

// This process's environment with a library preloaded, for a run of this
// executable or the program under a test library (built without the
// sanitizers, whose runtime then is not the first library; it works all
// the same).
QProcessEnvironment EnvironmentPreloading(const char* library);

// A QString from UTF-8 text (the tests' Japanese literals).
inline QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Appends the lowest BYTES bytes of a value, least significant first (the
// byte order of wave files).
void AppendLE(QByteArray& out, quint32 value, int bytes);

// The id of a process that has ended, for files named after a process.
qint64 EndedProcessId();

// The lines of a file, each with its own line end (CR, LF or CRLF); the last
// line may have none.
QList<QByteArray> LinesWithEnds(const QByteArray& bytes);

// For tests of what file permissions refuse: whether the running test's body
// is to run in this process. Yes when the tests run as an ordinary user (or
// this is already the run below). Under root, who may write anywhere, no:
// the test is run again in a new process of this executable as the user
// "nobody" (its own scratch folders then belong to that user; it runs in a
// folder of its own under /tmp with a copy of the default files, its own
// runtime directory and home, so it reaches all it reads wherever the
// checkout lies, also in a folder other users cannot enter), its verdict
// is recorded here, and the test is skipped, with the reason, where that user
// cannot be taken. Use: if (!OrdinaryUserRunsThis()) return;
bool OrdinaryUserRunsThis();

// Whether the pixel (x, y) belongs to the ellipse inscribed in the box
// (x1, y1, x2, y2) whose right and bottom edges are exclusive: its centre
// lies inside the ellipse or on it.
bool InEllipse(int x, int y, double x1, double y1, double x2, double y2);
