// SPDX-License-Identifier: GPL-3.0-or-later
#include "alarms/SleptThrough.h"

#include <QStringList>
#include <algorithm>

#include "alarms/AlarmDispatcher.h"
#include "platform/Clock.h"

std::vector<int> SlotsSleptThrough(const std::array<Talarm, 7>& table, long long sleep_utc,
                                   long long resume_utc, const Clock& zone) {
  std::vector<int> passed;
  for (int i = 1; i < static_cast<int>(table.size()); ++i) {
    const Talarm& slot = table[i];
    if (!slot.onset) continue;
    // The latest instant it fell due: within the window it rings now; an
    // earlier one of a longer sleep is the same slot, named once.
    const long long latest = due::LatestMs(slot.time, resume_utc, zone);
    if (resume_utc - latest <= due::kWindowMs) continue;
    if (latest > sleep_utc) passed.push_back(i);
  }
  std::stable_sort(passed.begin(), passed.end(), [&table](int a, int b) {
    return TimeOfDayMs(table[a].time) < TimeOfDayMs(table[b].time);
  });
  return passed;
}

QString SleptThroughMessage(const std::array<Talarm, 7>& table, const std::vector<int>& passed) {
  QStringList lines;
  for (int i : passed) {
    int h = 0, m = 0, s = 0, ms = 0;
    DecodeTime(table[i].time, &h, &m, &s, &ms);
    const QString line =
        QStringLiteral("%1:%2 のアラームは、コンピューターが休止している間に過ぎました。")
            .arg(h)
            .arg(m, 2, 10, QLatin1Char('0'));
    if (!lines.contains(line)) lines << line;
  }
  return lines.join(QLatin1Char('\n'));
}
