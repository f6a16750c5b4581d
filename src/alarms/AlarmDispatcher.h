// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "core/SharedState.h"
#include "platform/Clock.h"

class ClockJumpSource;
class MediaPlayer;
class QTimer;
class WakeTimer;

// When the slots fall due. Plain functions of a slot's time of day, the
// instant "now" and the clock's zone: no widget, no timer.
//
// A daily slot falls due once per local date: at the first instant at which
// the wall clock reads its time of day or later. Where daylight saving skips
// the hour that holds it, that is the moment of the jump; where an hour is
// repeated, its first pass only.
namespace due {

// A slot fires, and a press cannot stop it, within this time after it fell due.
constexpr long long kWindowMs = 2000;

// The latest instant at or before now_utc at which the time of day t fell
// due, and the first one after now_utc.
long long LatestMs(TDateTime t, long long now_utc, const Clock& zone);
long long NextMs(TDateTime t, long long now_utc, const Clock& zone);
// Milliseconds from the time of day t to the time of day now, modulo one day.
long long MsSinceTimeOfDay(TDateTime t, TDateTime now);
// The next instant after utc (up to utc + within_ms) at which the zone's
// offset changes, or -1.
long long NextOffsetChangeMs(long long utc, long long within_ms, const Clock& zone);

}  // namespace due

// What the dispatcher asks of the window that shows it (the desktop button).
class AlarmView {
 public:
  virtual ~AlarmView() = default;
  // The clock window exists and is hidden.
  virtual bool ClockWindowHidden() const = 0;
};

// The alarm dispatcher: it fires the lowest armed slot that falls due,
// blinks the button, loops the slot's sound, opens the clock and stops the
// ringing by itself, on a press or from the tray.
//
// Slots 1..6 are times of day on the wall clock (see due::). Slot 0, the
// countdown, is a duration: from the moment it is armed it is measured on
// the boot-time clock, so midnight, daylight saving and a clock set by hand
// do not change when it ends, and the time the machine sleeps counts; one
// whose end passed while the machine slept rings at the resume. The
// dispatcher keeps its `time` (what the faces show the remaining time from)
// in step with the wall clock.
//
// A ring is stopped by what rang: the stop guard, the automatic stop and
// the ring-once disarm go by the slot's settings and due instant as they
// were when it fired, so a slot set anew while it rings (the countdown
// started again, a ring-once alarm given a new time) stays armed for its
// new time.
//
// A slot that fell due while the program was awake but could not look (the
// machine loaded, the event loop held up for longer than the window) rings
// late rather than a day later: at each look the dispatcher notes the
// clocks and every slot's arming, and a slot armed as it was then, whose due
// instant came after that look, fires at the next look if the three clocks
// ran alike since (no suspend, no change of the wall clock). Its ring counts
// from that firing.
//
// It wakes only for work: every 500 ms while a slot rings; otherwise at the
// moment the next armed slot falls due (or the zone's offset changes while
// a countdown runs), at least once a minute while anything is armed, never
// while nothing is. A jump of the wall clock (a resume from suspend is one),
// any click or key and AlarmsChanged() make it look again.
//
// What it does is told by its signals; the windows that show it (the desktop
// button, the clock window, the countdown dialog) and the sleep keeper react
// to them.
class AlarmDispatcher : public QObject {
  Q_OBJECT

 public:
  static constexpr int kBlinkMs = 500;
  static constexpr int kSafetyMs = 60000;
  static constexpr int kIdleMs = std::numeric_limits<int>::max();
  // After a play fails, the sound is tried again no sooner than this.
  static constexpr long long kReplayAfterFailureMs = 1000;

  // The dispatcher sleeps on `timer` and hears of the wall clock's jumps
  // from `clock_jumps`; without them, on the precise Qt timer and the
  // system's watch of the wall clock.
  AlarmDispatcher(SharedState& state, Clock& clock, AlarmView& view,
                  std::unique_ptr<MediaPlayer> player, std::unique_ptr<WakeTimer> timer = nullptr,
                  std::unique_ptr<ClockJumpSource> clock_jumps = nullptr,
                  QObject* parent = nullptr);
  ~AlarmDispatcher() override;

  // Starts waking (the first thing at start-up, before any message box).
  // The slots armed now count as armed since the program started.
  void Start();
  // Stops for good (the program closes).
  void Shutdown();
  WakeTimer& Timer1() const { return *timer_; }

  // The timer ran out: one tick, then the next wake-up.
  void DispatcherTimeout();
  // One tick: blink and automatic stop while ringing, else fire the lowest
  // slot that falls due.
  void Timer1Timer();
  // Sets the wake-up timer for the next wake-up.
  void Reschedule();
  // Milliseconds until the next armed slot falls due (0 while a slot's
  // window holds), -1 with nothing armed.
  long long MsUntilNextSlot();
  // Milliseconds since slot i last fell due (negative: a countdown not yet
  // at its end).
  long long SinceDue(int i);
  // The next instant (UTC milliseconds) after now at which an armed slot
  // falls due, -1 with nothing armed: what the machine is woken for.
  long long NextDueUtcMs();
  // Started and not shut down.
  bool Running() const { return running_; }
  // A press may stop the ringing slot: the first two seconds after the
  // instant it fell due for this ring are over.
  bool StopGuardPasses();
  void StopAlarm();
  void PlayAlarmSound();
  void mp1Notify();
  // A play failed (the player says why): said once per ringing, tried again
  // a second later while the slot rings.
  void mp1Error(const std::string& why);

  MediaPlayer* Player() const { return mp1_.get(); }

  // A slot is ringing.
  bool Ringing() const { return ringing_; }
  // The ringing slot; kept after the ringing ends.
  unsigned RingingIndex() const { return ringing_index_; }
  // The sound starts again each time it ends.
  bool SoundRepeat() const { return sound_repeat_; }
  // The next showing of the clock shows the countdown face: the countdown
  // rang (and opened the clock, or was stopped without it).
  bool CountdownFired() const { return countdown_fired_; }
  // The clock window has shown the face CountdownFired() asked for.
  void CountdownFaceShown() { countdown_fired_ = false; }
  // The blinking centre shows the alarm picture.
  bool AlarmPicture() const { return alarm_picture_; }

 signals:
  // Slot `slot` fired (before its sound starts).
  void ringBegan(int slot);
  // The firing slot opens the clock window, made top-most, with the
  // countdown face when countdown_face (also CountdownFired() meanwhile).
  void clockWantedForRing(bool countdown_face);
  // The blinking centre: the alarm picture or the centre picture in front.
  void blinkChanged(bool alarm_picture);
  // The ringing stopped; the clock window it opened closes when hide_clock.
  void ringStopped(bool hide_clock);
  // A ring-once slot was disarmed by its stop.
  void slotDisarmed(int slot);
  // After each look at the slots (their arming, a clock jump, a ring and its
  // stop) and at the shut-down.
  void scheduleChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The wall clock jumped, or the machine woke from a suspend.
  void WallClockJumped();
  // Reschedule without emitting scheduleChanged().
  void SetTimer();
  void FireSlot(int i, long long since_due);
  // The lowest slot that fell due since the last look while the program
  // was awake and that is armed as it was then, or -1.
  int LateSlot();
  // Notes the clocks and the slots' arming as this look saw them.
  void NoteLook();
  // Keeps slot 0's end and its shown time in step; notes a suspend since the
  // last look.
  void SyncCountdown();
  // The slot that rang still holds what rang (not set anew since).
  bool SlotHoldsTheRing() const;
  // Milliseconds since the ringing slot fell due for this ring.
  long long RingMs() const;
  void ReportPlayError(std::exception_ptr error);
  void PlayFailed(std::exception_ptr error);

  // The ring in progress, as it was when it fired.
  struct Ring {
    long long due_boot = 0;  // the instant its window began, on the boot-time clock
    TDateTime time = 0;      // the slot's time of day (slots 1..6)
    unsigned countdown = 0;  // which arming of the countdown rang (slot 0)
    bool one = false;        // ring once: its stop disarms the slot
    bool showclock = false;  // it opened the clock window
    bool limit = false;      // it stops by itself...
    std::int32_t times = 0;  // ...this many seconds after due_boot
  };

  bool ringing_ = false;
  unsigned ringing_index_ = 0;
  bool sound_repeat_ = false;
  bool countdown_fired_ = false;
  bool alarm_picture_ = false;
  SharedState& state_;
  Clock& clock_;
  AlarmView& view_;
  std::unique_ptr<MediaPlayer> mp1_;
  std::unique_ptr<WakeTimer> timer_;
  std::unique_ptr<ClockJumpSource> clock_jumps_;
  QTimer* recheck_ = nullptr;  // coalesces the looks asked for by input
  bool running_ = false;
  long long last_tick_mono_ = 0;
  // Both clocks at the last look: the boot-time clock ran further than the
  // monotonic one when the machine slept since.
  long long look_boot_ = 0;
  long long look_mono_ = 0;
  // Slot 0 while armed, on the boot-time clock: the moment it ends, and once
  // that has passed, the moment its window began (the end itself, or the
  // first look after a suspend during which it ended). The `time` last
  // written for it (a different one was set by the countdown dialog), and
  // how many times it has been armed.
  bool countdown_known_ = false;
  long long countdown_end_boot_ = 0;
  bool countdown_due_known_ = false;
  long long countdown_due_boot_ = 0;
  TDateTime countdown_time_written_ = 0;
  unsigned countdown_armings_ = 0;
  Ring ring_;
  // The last look (see LateSlot): the clocks, and for each slot whether it
  // was armed and for what (its time of day, or for slot 0 its arming).
  struct Look {
    bool valid = false;
    long long boot = 0;
    long long mono = 0;
    long long utc = 0;
    std::array<bool, 7> onset{};
    std::array<long long, 7> arming{};
  };
  Look look_;
  // The player holds this ringing's sound (stopped by the stop whatever the
  // slot's settings say by then); a play error was reported for it.
  bool sound_in_use_ = false;
  bool play_error_reported_ = false;
  // The latest play of this ringing failed, at this monotonic moment.
  bool sound_failed_ = false;
  long long sound_failed_mono_ = 0;
};
