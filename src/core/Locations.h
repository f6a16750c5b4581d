// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcessEnvironment>
#include <QString>

// Where the program finds its data files and keeps its settings file.
//
// The data files (pictures, sound, help page) are looked for beside the
// executable first, as a build or a copy in a folder of its own has them,
// and else in ../share/tickwell/ relative to it, where a package installs
// them (/usr/bin/tickwell, /usr/share/tickwell/).
//
// tickwell.ini stays beside the executable while that folder is the running
// user's own and writable, and holds the program with its data files (a
// copy in a folder of its own stays portable); otherwise (a folder of
// another user's, a read-only one, or the installed /usr/bin, also for
// root) it is $XDG_CONFIG_HOME/tickwell/tickwell.ini (~/.config/tickwell/ by
// default), created at the first write.

// The program's own data files, as the build writes them and the package
// installs them (UTF-8).
namespace datafile {
inline constexpr char kPedestal[] = "ボタンSoucer.bmp";  // the button's pedestal
inline constexpr char kCentre[] = "ボタンsozai#2.bmp";   // the button's centre
inline constexpr char kAlarm[] = "ボタンAlarm.bmp";      // the centre while an alarm blinks
inline constexpr char kDial[] = "文字盤Clock#1.bmp";     // the dial picture
inline constexpr char kSound[] = "1#Alarm.wav";          // the alarm sound
inline constexpr char kHelp[] = "tickwell.html";         // the help page
inline constexpr const char* kAll[] = {kPedestal, kCentre, kAlarm, kDial, kSound, kHelp};
}  // namespace datafile

// The full path of the data file name: beside the executable when it is
// there, else in ../share/tickwell/ when it is there, else beside the
// executable (where a message then says it is missing). exe_dir ends with a
// separator.
QString DataFilePath(const QString& exe_dir, const QString& name);

// The folder the data files are in (with a trailing separator): where file
// dialogs for pictures and sounds start.
QString DataDir(const QString& exe_dir);

struct SettingsFileChoice {
  QString path;     // the settings file to read and write
  QString warning;  // why an environment setting was passed over; empty when none was
};

// Decides where tickwell.ini is, from the executable's folder and the
// environment (XDG_CONFIG_HOME, HOME). An XDG_CONFIG_HOME that is not an
// absolute path is no valid setting and is passed over, with a warning.
SettingsFileChoice ChooseSettingsFile(const QString& exe_dir, const QProcessEnvironment& env);

// Creates the folder of a settings file that is not there yet (and the
// folders above it), readable by its owner only; for a link to a file that
// is not there yet, the folder where the link points. Leaves an existing folder
// as it is; whether it worked shows when the file is written.
void MakeSettingsFolder(const QString& ini_path);
