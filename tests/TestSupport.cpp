#include "TestSupport.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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
// The child's status when it could not leave root or start.
constexpr int kCannotDrop = 125;

// A runtime directory of the user's own for a run as that user: the tests'
// own one lies in the build tree, which the user may not reach (a checkout
// in a folder of mode 0700). Empty where it cannot be made.
std::string RuntimeDirFor(uid_t uid, gid_t gid) {
  char dir[] = "/tmp/tickwell-runtime-XXXXXX";
  if (::mkdtemp(dir) == nullptr) return {};
  if (::chown(dir, uid, gid) != 0) {
    ::rmdir(dir);
    return {};
  }
  return dir;
}

// This process's environment with XDG_RUNTIME_DIR set to the directory
// given; the strings live in `storage`.
std::vector<char*> EnvironmentWithRuntimeDir(const std::string& dir,
                                             std::vector<std::string>& storage) {
  for (char** e = environ; *e != nullptr; ++e)
    if (std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) != 0) storage.emplace_back(*e);
  if (!dir.empty()) storage.push_back("XDG_RUNTIME_DIR=" + dir);
  std::vector<char*> env;
  for (std::string& s : storage) env.push_back(s.data());
  env.push_back(nullptr);
  return env;
}

void SkipAsTheRunBelow() {
  GTEST_SKIP() << "the run as the user nobody skipped the test (its reason is above)";
}

void SkipWithoutOrdinaryUser() {
  GTEST_SKIP() << "running as root, and the user nobody could not be taken to meet a refusal "
                  "as an ordinary user meets it";
}

}  // namespace

bool OrdinaryUserRunsThis() {
  if (::geteuid() != 0) return true;
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter =
      std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
  const std::string runtime = RuntimeDirFor(kNobody, kNogroup);
  std::vector<std::string> storage;
  std::vector<char*> env = EnvironmentWithRuntimeDir(runtime, storage);
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Only async-signal-safe calls until the new program runs.
    char* const argv[] = {const_cast<char*>("unprivileged"), const_cast<char*>(filter.c_str()),
                          nullptr};
    if (::setgroups(0, nullptr) == 0 && ::setresgid(kNogroup, kNogroup, kNogroup) == 0 &&
        ::setresuid(kNobody, kNobody, kNobody) == 0)
      ::execve("/proc/self/exe", argv, env.data());
    ::_exit(kCannotDrop);
  }
  int status = 0;
  const bool waited = pid >= 0 && ::waitpid(pid, &status, 0) == pid;
  if (!runtime.empty()) QDir(QString::fromStdString(runtime)).removeRecursively();
  if (!waited || (WIFEXITED(status) && WEXITSTATUS(status) == kCannotDrop)) {
    SkipWithoutOrdinaryUser();
    return false;
  }
  // The run below skipped its test (status 77, the shared main's), with its
  // reason in its output: so is this one.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
    SkipAsTheRunBelow();
    return false;
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the run as the user nobody failed (its output is above)";
  return false;
}

bool InEllipse(int x, int y, double x1, double y1, double x2, double y2) {
  const double cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
  const double rx = (x2 - x1) / 2, ry = (y2 - y1) / 2;
  const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
  return dx * dx + dy * dy <= 1.0;
}
