// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Locations.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {

const QString kIniName = QStringLiteral("tickwell.ini");

// ../share/tickwell/ from the executable's folder.
QString SharedDataDir(const QString& exe_dir) {
  return QDir::cleanPath(exe_dir + QStringLiteral("../share/tickwell")) + u'/';
}

// Whether the settings may live in the executable's folder: a folder of the
// running user's own that the user may write into, and the program's own
// folder rather than a shared one for programs (the installed layout, whose
// data files are in ../share/tickwell/). Ownership is asked as well as the
// right to write, because root may write anywhere: root running the
// program from /usr/bin, or from another user's build folder, must not
// leave its file there.
bool SettingsMayLiveBeside(const QString& exe_dir) {
  const QByteArray dir = QFile::encodeName(exe_dir);
  struct stat st {};
  return ::stat(dir.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         ::access(dir.constData(), W_OK | X_OK) == 0 && DataDir(exe_dir) == exe_dir;
}

}  // namespace

QString DataFilePath(const QString& exe_dir, const QString& name) {
  const QString beside = exe_dir + name;
  if (QFileInfo::exists(beside)) return beside;
  const QString shared = SharedDataDir(exe_dir) + name;
  if (QFileInfo::exists(shared)) return shared;
  return beside;
}

QString DataDir(const QString& exe_dir) {
  for (const char* name : datafile::kAll)
    if (QFileInfo::exists(exe_dir + QString::fromUtf8(name))) return exe_dir;
  const QString shared = SharedDataDir(exe_dir);
  return QFileInfo(shared).isDir() ? shared : exe_dir;
}

SettingsFileChoice ChooseSettingsFile(const QString& exe_dir, const QProcessEnvironment& env) {
  SettingsFileChoice choice;
  if (SettingsMayLiveBeside(exe_dir)) {
    choice.path = exe_dir + kIniName;
    return choice;
  }
  QString config_home = env.value(QStringLiteral("XDG_CONFIG_HOME"));
  if (!config_home.isEmpty() && !QDir::isAbsolutePath(config_home)) {
    choice.warning = QStringLiteral(
                         "XDG_CONFIG_HOME (%1) is not an absolute path and is ignored; "
                         "the settings go under ~/.config")
                         .arg(config_home);
    config_home.clear();
  }
  if (config_home.isEmpty()) {
    QString home = env.value(QStringLiteral("HOME"));
    if (!QDir::isAbsolutePath(home)) home = QDir::homePath();
    config_home = home + QStringLiteral("/.config");
  }
  choice.path = QDir::cleanPath(config_home + QStringLiteral("/tickwell/") + kIniName);
  return choice;
}

void MakeSettingsFolder(const QString& ini_path) {
  // A link to a file that is not there yet: the file is made where it points.
  QFileInfo file(ini_path);
  for (int depth = 0; depth < 64 && file.isSymLink(); ++depth) file.setFile(file.symLinkTarget());
  const QString folder = file.absolutePath();
  if (QFileInfo(folder).isDir()) return;
  // Each missing folder from the top down; the user's configuration is
  // private to the user.
  QStringList missing;
  for (QString dir = folder; !QFileInfo::exists(dir) && dir != QDir::rootPath();
       dir = QFileInfo(dir).absolutePath())
    missing.prepend(dir);
  for (const QString& dir : missing)
    if (::mkdir(QFile::encodeName(dir).constData(), 0700) != 0) return;
}
