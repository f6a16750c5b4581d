// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

namespace art {

// The default alarm sound: a short chime as a complete 16-bit PCM wave file.
QByteArray ChimeWave();

}  // namespace art
