// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/DataFiles.h"

#include <QFile>
#include <QFileInfo>
#include <cstring>

#include "TestSupport.h"

// Gathers the names of the files built beside the executable and copies named ones to another
// folder; BuiltFileNames() extends the full list that DataFileNames() gives when nothing is left
// out.
QStringList DataFileNames(std::initializer_list<const char*> except) {
  QStringList names;
  for (const char* name : datafile::kAll) {
    bool left_out = false;
    for (const char* e : except) left_out |= std::strcmp(name, e) == 0;
    if (!left_out) names << QString::fromUtf8(name);
  }
  return names;
}

QStringList BuiltFileNames() {
  return DataFileNames() << QString::fromUtf8(kProgramIcon) << QString::fromUtf8(kProgramIcon2x)
                         << QFileInfo(BuiltSoundModule()).fileName();
}

void CopyBuiltFiles(const QStringList& names, const QString& to) {
  // QFile::copy does not overwrite, so a file already in `to` keeps its content.
  for (const QString& name : names) QFile::copy(BuiltExeDir() + name, to + name);
}
