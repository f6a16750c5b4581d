// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the program's default pictures and alarm sound into the folder
// given on the command line: tickwell_assetgen DIR
#include <QGuiApplication>
#include <cstdio>

#include "DefaultFiles.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tickwell_assetgen DIR\n");
    return 2;
  }
  // Drawing needs no screen; the build may run where there is none.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QString dir = QString::fromLocal8Bit(argv[1]);
  if (!art::WriteDefaultFiles(dir)) {
    std::fprintf(stderr, "tickwell_assetgen: could not write the default files into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
