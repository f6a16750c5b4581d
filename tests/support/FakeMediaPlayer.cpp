#include "support/FakeMediaPlayer.h"

#include "platform/Application.h"

void FakeMediaPlayer::Open() {
  ++opens;
  playing = false;
  open = false;
  if (fail_open) throw MediaError("cannot play " + file.toStdString());
  open = true;
}

void FakeMediaPlayer::Play() {
  ++plays;
  if (!open) throw MediaError("no file is open");
  playing = true;
}

void FakeMediaPlayer::Stop() {
  ++stops;
  playing = false;
  ++pending;
}

void FakeMediaPlayer::Close() {
  ++closes;
  playing = false;
  open = false;
  ++pending;
}

void FakeMediaPlayer::FinishPlay() {
  if (!playing) return;
  playing = false;
  ++pending;
}

int FakeMediaPlayer::DeliverNotifications() {
  int delivered = 0;
  while (pending > 0 && delivered < kMaxDeliveries) {
    --pending;
    ++delivered;
    if (on_notify) on_notify();
  }
  return delivered;
}
