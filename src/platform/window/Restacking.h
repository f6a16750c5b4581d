// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

// Keeping windows above the others where no window manager does (see
// Restacking.cpp); internal to the window services.
namespace ws::restack {

// How a window is kept above the others (see StackKeeper).
const char kKeptOnTopProperty[] = "tickwell_kept_on_top";
enum class KeptOnTop { kWhileTopMost = 1, kAlways = 2 };

// Keeps the window above the others as `how` says, from now on.
void Keep(QWidget* w, KeptOnTop how);
// Looks at a kept window again (its native window or flags changed).
void Listen(QWidget* w);

}  // namespace ws::restack
