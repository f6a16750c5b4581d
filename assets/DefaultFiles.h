// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace art {

// Writes the default button pictures, the dial picture, the alarm sound and
// the program icon (PNG, for desktop entries) into dir (created when
// missing), each one through a temporary file that is renamed into place, so
// an interrupted run never leaves a half file.
// Returns false when any file could not be written.
bool WriteDefaultFiles(const QString& dir);

}  // namespace art
