// SPDX-License-Identifier: GPL-3.0-or-later
#include "alarms/AlarmDispatcher.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/ExceptionHook.h"
#include "platform/MediaError.h"
#include "platform/MediaPlayer.h"
#include "platform/WakeTimer.h"
#include "platform/WallClockWatch.h"

namespace {

// The two clocks are read one after the other, each to the millisecond: the
// boot-time one running further than this since the last look is a suspend.
constexpr long long kSleptMs = 50;
// Since the last look, the clocks ran alike to within this: the program
// was awake all along and the wall clock was not set.
constexpr long long kAwakeDriftMs = 1000;

}  // namespace

namespace due {

namespace {

long long FloorDiv(long long a, long long b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// The instants at which t falls due on the local dates around now: the day
// before, the day itself and the two after.
std::array<long long, 4> Occurrences(TDateTime t, long long now_utc, const Clock& zone) {
  const long long local_now = now_utc + zone.UtcOffsetAt(now_utc) * 1000LL;
  const long long today = FloorDiv(local_now, kMsPerDayInt) * kMsPerDayInt;
  const long long tod = TimeOfDayMs(t);
  std::array<long long, 4> at{};
  for (int k = 0; k < 4; ++k) at[k] = LocalToUtcMs(today + (k - 1) * kMsPerDayInt + tod, zone);
  return at;
}

}  // namespace

long long LatestMs(TDateTime t, long long now_utc, const Clock& zone) {
  const auto at = Occurrences(t, now_utc, zone);
  long long latest = at[0];
  for (long long u : at)
    if (u <= now_utc) latest = std::max(latest, u);
  return latest;
}

long long NextMs(TDateTime t, long long now_utc, const Clock& zone) {
  const auto at = Occurrences(t, now_utc, zone);
  long long next = at[3];
  for (long long u : at)
    if (u > now_utc) next = std::min(next, u);
  return next;
}

long long MsSinceTimeOfDay(TDateTime t, TDateTime now) {
  return ((TimeOfDayMs(now) - TimeOfDayMs(t)) % kMsPerDayInt + kMsPerDayInt) % kMsPerDayInt;
}

long long NextOffsetChangeMs(long long utc, long long within_ms, const Clock& zone) {
  const int offset = zone.UtcOffsetAt(utc);
  long long lo = utc;
  long long hi = utc + within_ms;
  if (zone.UtcOffsetAt(hi) == offset) return -1;
  while (hi - lo > 1) {
    const long long mid = lo + (hi - lo) / 2;
    if (zone.UtcOffsetAt(mid) == offset)
      lo = mid;
    else
      hi = mid;
  }
  return hi;
}

}  // namespace due

AlarmDispatcher::AlarmDispatcher(SharedState& state, Clock& clock, AlarmView& view,
                                 std::unique_ptr<MediaPlayer> player,
                                 std::unique_ptr<WakeTimer> timer,
                                 std::unique_ptr<ClockJumpSource> clock_jumps, QObject* parent)
    : QObject(parent),
      state_(state),
      clock_(clock),
      view_(view),
      mp1_(std::move(player)),
      timer_(timer ? std::move(timer) : std::make_unique<QtWakeTimer>()),
      clock_jumps_(clock_jumps ? std::move(clock_jumps)
                               : std::make_unique<WallClockWatch>(nullptr)) {
  timer_->on_timeout = [this] { DispatcherTimeout(); };
  clock_jumps_->on_jump = [this] { WallClockJumped(); };
  recheck_ = new QTimer(this);
  recheck_->setSingleShot(true);
  recheck_->setInterval(0);
  connect(recheck_, &QTimer::timeout, this, [this] { Reschedule(); });
  // Slots are armed through dialogs, that is through the user's input: after
  // a click or a key the dispatcher looks again, even if a dialog did not
  // call AlarmsChanged().
  if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
  if (mp1_) {
    mp1_->on_notify = [this] { mp1Notify(); };
    mp1_->on_error = [this](const std::string& why) { mp1Error(why); };
  }
}

AlarmDispatcher::~AlarmDispatcher() {
  if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
  if (mp1_) {
    mp1_->on_notify = nullptr;
    mp1_->on_error = nullptr;
  }
}

void AlarmDispatcher::WallClockJumped() {
  // A daily slot is looked at again from the new time of day; a countdown
  // that ended while the machine slept is found due here, at the resume.
  Reschedule();
}

void AlarmDispatcher::Start() {
  running_ = true;
  last_tick_mono_ = clock_.MonotonicMs();
  look_boot_ = clock_.BoottimeMs();
  look_mono_ = last_tick_mono_;
  // The slots as read at start-up were armed when the program started: one
  // that fell due during a slow start is late, not missed.
  NoteLook();
  const long long age = std::max(0LL, clock_.ProcessAgeMs());
  look_.boot -= age;
  look_.mono -= age;
  look_.utc -= age;
  Reschedule();
}

void AlarmDispatcher::Shutdown() {
  running_ = false;
  timer_->Stop();
  emit scheduleChanged();
}

bool AlarmDispatcher::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if ((type == QEvent::MouseButtonRelease || type == QEvent::KeyRelease) && running_ &&
      !recheck_->isActive())
    recheck_->start();
  return QObject::eventFilter(watched, event);
}

void AlarmDispatcher::SyncCountdown() {
  const long long boot = clock_.BoottimeMs();
  const long long mono = clock_.MonotonicMs();
  const bool slept = (boot - look_boot_) - (mono - look_mono_) > kSleptMs;
  look_boot_ = boot;
  look_mono_ = mono;
  Talarm& countdown = state_.alarms[0];
  if (!countdown.onset) {
    countdown_known_ = false;
    return;
  }
  const TDateTime now = clock_.Now();
  if (!countdown_known_ || countdown.time != countdown_time_written_) {
    // Newly armed (or set anew by the countdown dialog): its end is taken
    // from the wall clock once; a countdown first seen within its window
    // ended that long ago.
    const long long since = due::MsSinceTimeOfDay(countdown.time, now);
    countdown_end_boot_ = since <= due::kWindowMs ? boot - since : boot + (kMsPerDayInt - since);
    countdown_known_ = true;
    countdown_due_known_ = countdown_end_boot_ <= boot;
    countdown_due_boot_ = countdown_end_boot_;
    ++countdown_armings_;
  } else if (!countdown_due_known_ && countdown_end_boot_ <= boot) {
    // The end has passed since the last look. Awake, the dispatcher wakes
    // at the end itself; a machine that slept meanwhile (its timers stood
    // still) looks again at the resume, and the countdown rings then.
    countdown_due_known_ = true;
    countdown_due_boot_ = slept ? boot : countdown_end_boot_;
  }
  countdown.time = TimeOfDay(now) + (countdown_end_boot_ - boot) / kMsPerDay;
  countdown_time_written_ = countdown.time;
}

long long AlarmDispatcher::SinceDue(int i) {
  if (i == 0) {
    SyncCountdown();
    if (!countdown_known_) return due::MsSinceTimeOfDay(state_.alarms[0].time, clock_.Now());
    const long long boot = clock_.BoottimeMs();
    if (!countdown_due_known_) return boot - countdown_end_boot_;
    // Missed (another slot rang through its window): the same time tomorrow.
    return (boot - countdown_due_boot_) % kMsPerDayInt;
  }
  const long long now = clock_.UtcMs();
  return now - due::LatestMs(state_.alarms[i].time, now, clock_);
}

long long AlarmDispatcher::RingMs() const { return clock_.BoottimeMs() - ring_.due_boot; }

bool AlarmDispatcher::StopGuardPasses() { return RingMs() > due::kWindowMs; }

bool AlarmDispatcher::SlotHoldsTheRing() const {
  if (ringing_index_ == 0) return countdown_known_ && countdown_armings_ == ring_.countdown;
  return TimeOfDayMs(state_.alarms[ringing_index_].time) == TimeOfDayMs(ring_.time);
}

long long AlarmDispatcher::MsUntilNextSlot() {
  long long next = -1;
  const long long now = clock_.UtcMs();
  for (int i = 0; i < static_cast<int>(state_.alarms.size()); ++i) {
    const Talarm& slot = state_.alarms[i];
    if (!slot.onset) continue;
    const long long since = SinceDue(i);
    long long until = 0;
    if (since < 0)
      until = -since;
    else if (since > due::kWindowMs)
      until = i == 0 ? kMsPerDayInt - since : due::NextMs(slot.time, now, clock_) - now;
    if (next < 0 || until < next) next = until;
  }
  return next;
}

void AlarmDispatcher::DispatcherTimeout() {
  last_tick_mono_ = clock_.MonotonicMs();
  Guard([this] { Timer1Timer(); });
  Reschedule();
}

void AlarmDispatcher::Reschedule() {
  SetTimer();
  if (running_) emit scheduleChanged();
}

long long AlarmDispatcher::NextDueUtcMs() {
  SyncCountdown();
  const long long now = clock_.UtcMs();
  long long next = -1;
  for (int i = 0; i < static_cast<int>(state_.alarms.size()); ++i) {
    const Talarm& slot = state_.alarms[i];
    if (!slot.onset) continue;
    long long at = 0;
    if (i == 0) {
      // A countdown that has ended waits for nothing more.
      if (!countdown_known_ || countdown_due_known_) continue;
      at = now + (countdown_end_boot_ - clock_.BoottimeMs());
    } else {
      at = due::NextMs(slot.time, now, clock_);
    }
    if (next < 0 || at < next) next = at;
  }
  return next;
}

void AlarmDispatcher::SetTimer() {
  if (!running_) return;
  SyncCountdown();
  if (ringing_) {
    // Blinks every 500 ms from the firing tick on.
    if (!timer_->IsActive() || timer_->Interval() != kBlinkMs) timer_->Start(kBlinkMs);
    NoteLook();
    return;
  }
  if (LateSlot() >= 0) {
    // The tick that fires it comes first; this look is not noted, so that
    // the tick still finds the slot late.
    timer_->Start(0);
    return;
  }
  NoteLook();
  long long ms = MsUntilNextSlot();
  if (mp1_) {
    for (const Talarm& slot : state_.alarms)
      if (slot.onset && slot.sound) mp1_->PrepareFor(slot.wavepath);
  }
  if (ms < 0) {
    timer_->Start(kIdleMs);
    return;
  }
  // A slot whose window holds right after a tick (stopped by itself within
  // its window) is looked at again at the next half-second tick, as a
  // steadily ticking dispatcher would.
  if (ms == 0) ms = std::max<long long>(0, kBlinkMs - (clock_.MonotonicMs() - last_tick_mono_));
  ms = std::min<long long>(ms, kSafetyMs);
  // A running countdown shows its end on the wall clock: it is set again
  // when the zone's offset changes.
  if (state_.alarms[0].onset) {
    const long long now = clock_.UtcMs();
    const long long change = due::NextOffsetChangeMs(now, ms, clock_);
    if (change >= 0) ms = change - now;
  }
  timer_->Start(static_cast<int>(ms));
}

void AlarmDispatcher::Timer1Timer() {
  SyncCountdown();
  if (ringing_) {
    alarm_picture_ = !alarm_picture_;
    emit blinkChanged(alarm_picture_);
    if (sound_failed_) PlayAlarmSound();
    if (ring_.limit && RingMs() >= static_cast<long long>(ring_.times) * 1000) StopAlarm();
    return;
  }
  for (int i = 0; i < static_cast<int>(state_.alarms.size()); ++i) {
    if (!state_.alarms[i].onset) continue;
    const long long since = SinceDue(i);
    if (since >= 0 && since <= due::kWindowMs) {
      FireSlot(i, since);
      return;
    }
  }
  if (const int late = LateSlot(); late >= 0) FireSlot(late, 0);
}

int AlarmDispatcher::LateSlot() {
  if (!look_.valid) return -1;
  const long long boot = clock_.BoottimeMs();
  const long long mono = clock_.MonotonicMs();
  const long long utc = clock_.UtcMs();
  const long long awake = mono - look_.mono;
  if (std::llabs(boot - look_.boot - awake) > kAwakeDriftMs ||
      std::llabs(utc - look_.utc - awake) > kAwakeDriftMs)
    return -1;
  for (int i = 0; i < static_cast<int>(state_.alarms.size()); ++i) {
    const Talarm& slot = state_.alarms[i];
    if (!slot.onset || !look_.onset[i]) continue;
    const long long since = SinceDue(i);
    const long long arming = i == 0 ? countdown_armings_ : TimeOfDayMs(slot.time);
    if (arming != look_.arming[i]) continue;
    // The slot's due instant on its own clock, after the last look.
    const long long since_look = i == 0 ? boot - look_.boot : utc - look_.utc;
    if (since > due::kWindowMs && since < since_look) return i;
  }
  return -1;
}

void AlarmDispatcher::NoteLook() {
  SyncCountdown();
  look_.valid = true;
  look_.boot = clock_.BoottimeMs();
  look_.mono = clock_.MonotonicMs();
  look_.utc = clock_.UtcMs();
  for (int i = 0; i < static_cast<int>(state_.alarms.size()); ++i) {
    const Talarm& slot = state_.alarms[i];
    look_.onset[i] = slot.onset && (i != 0 || countdown_known_);
    look_.arming[i] = i == 0 ? countdown_armings_ : TimeOfDayMs(slot.time);
  }
}

void AlarmDispatcher::FireSlot(int i, long long since_due) {
  ringing_ = true;
  ringing_index_ = static_cast<unsigned>(i);
  alarm_picture_ = false;
  play_error_reported_ = false;
  sound_failed_ = false;
  const Talarm& slot = state_.alarms[i];
  ring_ = Ring{clock_.BoottimeMs() - since_due,
               slot.time,
               countdown_armings_,
               slot.one,
               slot.showclock,
               slot.limit,
               slot.times};
  emit ringBegan(i);
  if (slot.sound && QFileInfo::exists(slot.wavepath) && mp1_) {
    sound_in_use_ = true;
    sound_repeat_ = true;
    try {
      mp1_->SetFileName(slot.wavepath);
      mp1_->Open();
      PlayAlarmSound();
    } catch (const MediaError&) {
      // A file it cannot play: this ringing is silent, and the rest of the
      // firing goes on. (A play that fails, on a device that cannot be
      // opened say, is tried again while the slot rings.)
      sound_repeat_ = false;
      ReportPlayError(std::current_exception());
    }
  }
  if (view_.ClockWindowHidden()) state_.showing.alarm_shown = true;
  if (ring_.showclock) {
    if (i == 0) countdown_fired_ = true;
    emit clockWantedForRing(i == 0);
    countdown_fired_ = false;
  }
}

void AlarmDispatcher::ReportPlayError(std::exception_ptr error) {
  if (play_error_reported_) return;
  play_error_reported_ = true;
  // The box says only that the sound failed; why goes to the error stream.
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tickwell: the alarm sound cannot play: %s\n", e.what());
  } catch (...) {
  }
  DeliverException(error);
}

void AlarmDispatcher::PlayFailed(std::exception_ptr error) {
  sound_failed_ = true;
  sound_failed_mono_ = clock_.MonotonicMs();
  ReportPlayError(error);
}

void AlarmDispatcher::PlayAlarmSound() {
  // A notification that comes while the sound plays (one of a stop, or one
  // queued before the play) has nothing to start again.
  if (!sound_repeat_ || !mp1_ || mp1_->IsPlaying()) return;
  // A play that failed is not an end to loop on: the ringing tick tries
  // again once a second has passed (the sound server may be back by then).
  if (sound_failed_ && clock_.MonotonicMs() - sound_failed_mono_ < kReplayAfterFailureMs) return;
  sound_failed_ = false;
  try {
    mp1_->Play();
  } catch (const MediaError&) {
    PlayFailed(std::current_exception());
  }
}

void AlarmDispatcher::mp1Notify() {
  try {
    PlayAlarmSound();
  } catch (...) {
    DeliverException(std::current_exception());
  }
}

void AlarmDispatcher::mp1Error(const std::string& why) {
  if (!sound_repeat_) return;
  PlayFailed(std::make_exception_ptr(MediaError(why)));
}

void AlarmDispatcher::StopAlarm() {
  ringing_ = false;
  // A countdown started again since the firing is known from here on.
  SyncCountdown();
  if (ringing_index_ == 0 && !ring_.showclock) countdown_fired_ = true;
  alarm_picture_ = false;
  emit blinkChanged(false);
  // The loop ends whatever the player says and whatever the slot's sound
  // setting has become since the firing: no notification after this starts
  // it again.
  sound_repeat_ = false;
  if (sound_in_use_ && mp1_) {
    sound_in_use_ = false;
    mp1_->Stop();
    mp1_->Close();
  }
  const bool hide_clock = ring_.showclock && ring_.limit;
  if (hide_clock) state_.showing.alarm_shown = false;
  emit ringStopped(hide_clock);
  if (hide_clock) countdown_fired_ = false;
  // A slot set anew while it rang keeps its new arming.
  Talarm& s = state_.alarms[ringing_index_];
  if (ring_.one && (!s.onset || SlotHoldsTheRing())) {
    s.onset = false;
    emit slotDisarmed(static_cast<int>(ringing_index_));
  }
  Reschedule();
}
