#include "TestSupport.h"

#include <QDir>
#include <QFile>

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
