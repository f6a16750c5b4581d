// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <string>

#include "platform/MediaPlayer.h"

// A player that records calls. Like the real one it queues its
// notifications (ends and failures, in order); tests deliver them with
// DeliverNotifications().
class FakeMediaPlayer : public MediaPlayer {
 public:
  void SetFileName(const QString& path) override { file = path; }
  QString FileName() const override { return file; }
  void Open() override;
  void Play() override;
  bool IsPlaying() const override { return playing; }
  void Stop() override;
  void Close() override;
  void PrepareFor(const QString& path) override { prepared << path; }
  // Simulates the end of a play.
  void FinishPlay();
  // Simulates a play that fails while it runs (a lost device, a file cut
  // short): on_error gets `why` at the delivery.
  void FailPlay(const std::string& why);
  // Runs on_notify or on_error once for every queued notification (and for
  // those that those calls queue in turn); returns how many ran. A handler
  // that queues one more every time stops after kMaxDeliveries.
  int DeliverNotifications();
  static constexpr int kMaxDeliveries = 1000;

  QString file;
  bool fail_open = false;  // Open() throws MediaError
  bool fail_play = false;  // Play() throws MediaError (after counting the play)
  bool open = false;
  bool playing = false;
  int pending = 0;  // notifications not delivered yet
  int opens = 0, plays = 0, stops = 0, closes = 0;
  QStringList prepared;  // the paths it was asked to get ready for, in order

 private:
  void Queue(std::string why);
  std::deque<std::string> queue_;  // empty: an end notification; else a failure
};
