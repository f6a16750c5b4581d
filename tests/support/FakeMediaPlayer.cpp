// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/FakeMediaPlayer.h"

#include "platform/MediaError.h"

// Keeps a pretend player's state in plain flags and turns the ends and failures of plays into
// queued texts. Nothing reaches a handler until DeliverNotifications() drains the queue, so the
// test picks the moment.
void FakeMediaPlayer::Open() {
  ++opens;
  // Cleared before the throw below, so a failed reopen leaves the player closed.
  playing = false;
  open = false;
  if (fail_open) throw MediaError("cannot play " + file.toStdString());
  open = true;
}

void FakeMediaPlayer::Play() {
  ++plays;
  if (!open) throw MediaError("no file is open");
  if (fail_play) throw MediaError("cannot open the audio device");
  playing = true;
}

void FakeMediaPlayer::Stop() {
  ++stops;
  playing = false;
  Queue({});
}

void FakeMediaPlayer::Close() {
  ++closes;
  playing = false;
  open = false;
  Queue({});
}

void FakeMediaPlayer::FinishPlay() {
  if (!playing) return;
  playing = false;
  Queue({});
}

void FakeMediaPlayer::FailPlay(const std::string& why) {
  if (!playing) return;
  playing = false;
  // An empty reason would be delivered as a normal end, so a text takes its place.
  Queue(why.empty() ? std::string("the play failed") : why);
}

void FakeMediaPlayer::Queue(std::string why) {
  queue_.push_back(std::move(why));
  ++pending;
}

int FakeMediaPlayer::DeliverNotifications() {
  int delivered = 0;
  while (!queue_.empty() && delivered < kMaxDeliveries) {
    // Copied and removed before the handler runs, because the handler may queue more.
    const std::string why = queue_.front();
    queue_.pop_front();
    --pending;
    ++delivered;
    if (why.empty()) {
      if (on_notify) on_notify();
    } else if (on_error) {
      on_error(why);
    }
  }
  return delivered;
}
