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

bool FolderWritable(const QString& dir) {
  return ::access(QFile::encodeName(dir).constData(), W_OK | X_OK) == 0;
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
  if (FolderWritable(exe_dir)) {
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
  const QString folder = QFileInfo(ini_path).absolutePath();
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
