// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <array>
#include <vector>

#include "core/SharedState.h"

class Clock;

// The daily slots (1..6) that were armed and whose time of day fell due
// while the machine slept from sleep_utc to resume_utc (UTC milliseconds):
// at an instant after sleep_utc that lies more than the firing window
// before resume_utc. A slot whose window still holds at the resume rings as
// usual and is not among them; a clock set back during the sleep (resume
// before sleep) passed no time at all. Each slot once, however many days
// the sleep lasted; in the order of their times of day, then of the slots.
std::vector<int> SlotsSleptThrough(const std::array<Talarm, 7>& table, long long sleep_utc,
                                   long long resume_utc, const Clock& zone);

// The box that names them, one line each ("7:00 のアラームは、…"); one line
// for slots of the same time. Empty for none.
QString SleptThroughMessage(const std::array<Talarm, 7>& table, const std::vector<int>& passed);
