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

QList<QByteArray> LinesWithEnds(const QByteArray& bytes) {
  QList<QByteArray> lines;
  qsizetype start = 0;
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\r' && bytes[i] != '\n') continue;
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    lines.append(bytes.sliced(start, i + 1 - start));
    start = i + 1;
  }
  if (start < bytes.size()) lines.append(bytes.sliced(start));
  return lines;
}

bool InEllipse(int x, int y, double x1, double y1, double x2, double y2) {
  const double cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
  const double rx = (x2 - x1) / 2, ry = (y2 - y1) / 2;
  const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
  return dx * dx + dy * dy <= 1.0;
}
