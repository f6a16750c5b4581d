#include "TestSupport.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDirIterator>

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

namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;
// The child's code when it could not leave root.
constexpr int kCannotDrop = 125;

void HandOver(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  if (::lchown(name.constData(), kNobody, kNogroup) != 0) return;
  QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext())
    if (::lchown(QFile::encodeName(it.next()).constData(), kNobody, kNogroup) != 0) return;
}

// Runs fn in a forked child, which first leaves root when drop is set.
std::optional<int> Fork(const std::function<int()>& fn, bool drop) {
  const pid_t pid = ::fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    if (drop && (::setgroups(0, nullptr) != 0 || ::setresgid(kNogroup, kNogroup, kNogroup) != 0 ||
                 ::setresuid(kNobody, kNobody, kNobody) != 0))
      ::_exit(kCannotDrop);
    // _exit: the child must not run the parent's exit handlers.
    ::_exit(fn());
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return std::nullopt;
  if (!WIFEXITED(status)) return 128 + WTERMSIG(status);
  if (drop && WEXITSTATUS(status) == kCannotDrop) return std::nullopt;
  return WEXITSTATUS(status);
}

}  // namespace

std::optional<int> RunUnprivileged(const QStringList& paths, const std::function<int()>& fn) {
  const bool root = ::geteuid() == 0;
  if (root)
    for (const QString& p : paths) HandOver(p);
  return Fork(fn, root);
}

int RunInChild(const std::function<int()>& fn) { return Fork(fn, false).value_or(-1); }
