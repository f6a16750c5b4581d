// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <initializer_list>

#include "core/Locations.h"

// The files the build writes beside the executable, named once: the
// program's data files are datafile::kAll (pictures, sound, help page); the
// program icons are written with them for the desktop entries.
inline constexpr char kProgramIcon[] = "tickwell.png";        // 256 x 256
inline constexpr char kProgramIcon2x[] = "tickwell@2x.png";  // 512 x 512

// datafile::kAll, without the names in `except`.
QStringList DataFileNames(std::initializer_list<const char*> except = {});

// Every file the build writes beside the executable: the data files, the
// program icons and the sound engine module.
QStringList BuiltFileNames();

// Copies the named files from beside the built executable into the folder
// `to` (with its trailing separator).
void CopyBuiltFiles(const QStringList& names, const QString& to);
