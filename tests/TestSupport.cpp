#include "TestSupport.h"

#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStringEncoder>

ScratchDir::ScratchDir() {}

QString ScratchDir::Dir() const { return QDir(dir_.path()).absolutePath() + QLatin1Char('/'); }

void ScratchDir::Write(const QString& name, const QByteArray& bytes) const {
  QFile f(File(name));
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

QByteArray ScratchDir::Read(const QString& name) const {
  QFile f(File(name));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

QString BuiltExeDir() {
  QString d = qEnvironmentVariable("TICKWELL_TEST_EXE_DIR", QStringLiteral(TICKWELL_BUILT_EXE_DIR));
  if (!d.endsWith(QLatin1Char('/'))) d += QLatin1Char('/');
  return d;
}

QByteArray Cp932(const char* utf8) {
  QStringEncoder encoder("windows-31j");
  return encoder.encode(QString::fromUtf8(utf8));
}

qint64 EndedProcessId() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}
