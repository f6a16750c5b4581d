// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestSupport.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringEncoder>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "support/DataFiles.h"

// Gives the tests scratch files, byte-exact text and number helpers, and a way to run permission
// tests without root. The last is the involved part: under root, OrdinaryUserRunsThis has
// NobodysScratch build a folder tree and an environment, then forks. The child gives up root and
// starts this same executable filtered to the current test, where the same call returns true and
// the body runs. The parent waits and turns the exit status into a pass, a failure or a skip.
ScratchDir::ScratchDir() {}

QString ScratchDir::Dir() const { return QDir(dir_.path()).absolutePath() + QLatin1Char('/'); }

void ScratchDir::Write(const QString& name, const QByteArray& bytes) const {
  QFile f(File(name));
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

QByteArray ScratchDir::Read(const QString& name) const {
  QFile f(File(name));
  // A file that cannot be opened reads as empty, the same as an empty file.
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

QString BuiltExeDir() {
  // The variable wins over the built-in path; this is how the run as nobody is pointed at its own
  // copy of the files.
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
  // _exit skips the exit handlers and stdio buffers inherited from the test process.
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

QList<QByteArray> LinesWithEnds(const QByteArray& bytes) {
  QList<QByteArray> lines;
  qsizetype start = 0;
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\r' && bytes[i] != '\n') continue;
    // CRLF counts as one end: for "a\r\nb", i moves from 1 to 2, the first line is the three bytes
    // "a\r\n", and "b" is added after the loop.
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

// GTEST_SKIP returns from the function it stands in with no value, so it needs a void function and
// cannot sit in OrdinaryUserRunsThis, which returns bool.
void SkipAsTheRunBelow() {
  GTEST_SKIP() << "the run as the user nobody skipped the test (its reason is above)";
}

void SkipWithoutOrdinaryUser() {
  GTEST_SKIP() << "running as root, and the user nobody could not be taken to meet a refusal "
                  "as an ordinary user meets it";
}

// Everything the run as nobody reads, where nobody reaches it whatever the
// folder of the checkout: a folder of its own under /tmp, given to nobody,
// with a copy of the default files and the sound module, a runtime
// directory, a home, and the leak suppressions. Removed with the object.
class NobodysScratch {
 public:
  NobodysScratch() {
    // mkdtemp writes the final name into this array. If it fails, root_ stays empty, which the
    // child later takes as a reason not to start.
    char name[] = "/tmp/tickwell-nobody-XXXXXX";
    if (!::mkdtemp(name)) return;
    root_ = QString::fromLocal8Bit(name);
    const QDir root(root_);
    for (const char* sub : {"exe", "run", "home", "cache"}) root.mkdir(QString::fromLatin1(sub));
    ::chmod(QFile::encodeName(root.filePath("run")).constData(), 0700);
    CopyBuiltFiles(BuiltFileNames(), root.filePath("exe/"));
    // The leak checker's suppressions file, when one is named.
    QString lsan = qEnvironmentVariable("LSAN_OPTIONS");
    const QRegularExpression suppressions(QStringLiteral("suppressions=([^:]*)"));
    if (const auto m = suppressions.match(lsan); m.hasMatch()) {
      QFile::copy(m.captured(1), root.filePath("lsan.supp"));
      // Only the captured path is swapped, so other options in the variable stay:
      // "suppressions=/a/b:x=1" keeps its ":x=1".
      lsan.replace(m.capturedStart(1), m.capturedLength(1), root.filePath("lsan.supp"));
    }
    // Must come after everything is created and copied, since root owns whatever it makes here.
    GiveToNobody(root_);
    env_ = {{"TICKWELL_TEST_EXE_DIR", root.filePath("exe") + '/'},
            {"XDG_RUNTIME_DIR", root.filePath("run")},
            {"TICKWELL_LOCK_DIR", root.filePath("run")},
            {"HOME", root.filePath("home")},
            {"XDG_CACHE_HOME", root.filePath("cache")},
            {"LSAN_OPTIONS", lsan}};
  }
  ~NobodysScratch() {
    // An empty path would make QDir mean the current directory, and that would be deleted.
    if (!root_.isEmpty()) QDir(root_).removeRecursively();
  }
  NobodysScratch(const NobodysScratch&) = delete;
  NobodysScratch& operator=(const NobodysScratch&) = delete;

  const QString& Root() const { return root_; }
  // This process's environment with the run's own places in it, as
  // "NAME=value" strings.
  std::vector<std::string> Environment() const {
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) {
      const std::string entry(*e);
      const std::string name = entry.substr(0, entry.find('='));
      // Drops inherited entries that env_ replaces, so no name appears with both an old and a new
      // value.
      if (std::none_of(env_.begin(), env_.end(),
                       [&](const auto& v) { return name == v.first.toStdString(); }))
        out.push_back(entry);
    }
    for (const auto& [name, value] : env_)
      out.push_back((name + '=' + value).toLocal8Bit().toStdString());
    return out;
  }

 private:
  static void GiveToNobody(const QString& path) {
    ::lchown(QFile::encodeName(path).constData(), kNobody, kNogroup);
    // Links are handed over themselves but not followed, so the walk stays inside the scratch
    // folder.
    if (!QFileInfo(path).isDir() || QFileInfo(path).isSymLink()) return;
    for (const QString& f : QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                 QDir::Hidden | QDir::System))
      GiveToNobody(QDir(path).filePath(f));
  }

  QString root_;
  std::vector<std::pair<QString, QString>> env_;
};

}  // namespace

bool OrdinaryUserRunsThis() {
  // Also ends the recursion: the run started below is no longer root.
  if (::geteuid() != 0) return true;
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter =
      std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
  const NobodysScratch scratch;
  const std::vector<std::string> env = scratch.Environment();
  std::vector<char*> envp;
  // The pointers borrow from env, which must stay unchanged until execve.
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const QByteArray where = QFile::encodeName(scratch.Root());
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Only async-signal-safe calls until the new program runs.
    char* const argv[] = {const_cast<char*>("unprivileged"), const_cast<char*>(filter.c_str()),
                          nullptr};
    // The order matters: once the user id is given up, the process may no longer change its
    // groups. Any step that fails falls through to kCannotDrop.
    if (!where.isEmpty() && ::setgroups(0, nullptr) == 0 &&
        ::setresgid(kNogroup, kNogroup, kNogroup) == 0 &&
        ::setresuid(kNobody, kNobody, kNobody) == 0 && ::chdir(where.constData()) == 0)
      ::execve("/proc/self/exe", argv, envp.data());
    ::_exit(kCannotDrop);
  }
  int status = 0;
  const bool waited = pid >= 0 && ::waitpid(pid, &status, 0) == pid;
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
  // Death by a signal counts as a failure too.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the run as the user nobody failed (its output is above)";
  return false;
}

bool InEllipse(int x, int y, double x1, double y1, double x2, double y2) {
  const double cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
  const double rx = (x2 - x1) / 2, ry = (y2 - y1) / 2;
  // Tests the pixel's centre, hence 0.5. In the box (0, 0, 4, 4), pixel (0, 0) gives 0.5625 +
  // 0.5625 = 1.125, outside; pixel (1, 0) gives 0.0625 + 0.5625 = 0.625, inside.
  const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
  return dx * dx + dy * dy <= 1.0;
}

void AppendLE(QByteArray& out, quint32 value, int bytes) {
  // 0x1234 with two bytes appends 0x34, then 0x12. The count must not exceed 4, the width of
  // value.
  for (int i = 0; i < bytes; ++i) out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

QProcessEnvironment EnvironmentPreloading(const char* library) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("LD_PRELOAD", library);
  // Added after the existing options, so those are kept.
  env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
  return env;
}
