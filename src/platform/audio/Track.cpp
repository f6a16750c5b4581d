// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/Track.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <exception>

#include "platform/audio/Engine.h"
#include "platform/audio/SoundFile.h"
#include "platform/audio/SoundFormatError.h"
#include "platform/audio/Source.h"

// Plays one file through three threads: the reader renders it into ring_, the audio callback mixes
// the blocks out of it, and the player starts and stops plays. Each block carries the number of
// the play it was rendered for, so the callback can drop stale blocks without taking the mutex.
// The mutex guards the outcome of opening and the error texts. A thread that changes what the
// reader looks at, or frees room in the ring, calls Wake afterwards. However the reader ends, it
// sets reader_done_ and then tells the engine.
TrackImpl::TrackImpl(EngineImpl& engine, std::string path, std::uint64_t owner_id,
                     std::shared_ptr<const audio::ReadHook> hook)
    : owner(owner_id), engine_(engine), path_(std::move(path)), hook_(std::move(hook)) {
  // Started in the body, when the members declared after reader_ are initialised too, since Run
  // uses them at once.
  reader_ = std::thread([this] { Run(); });
}

TrackImpl::~TrackImpl() { Join(); }

audio::Outcome TrackImpl::WaitOpened(int ms, std::string* error) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Still Pending when the time runs out; the reader goes on opening and the caller may wait
  // again.
  opened_cv_.wait_for(lock, std::chrono::milliseconds(ms),
                      [this] { return opened_ != audio::Outcome::Pending; });
  if (opened_ == audio::Outcome::Failed && error) *error = error_;
  return opened_;
}

std::uint64_t TrackImpl::Play() {
  std::uint64_t play = target_.load();
  // A number is used for one play only. The first play takes 1, which the reader has been
  // rendering since the track was made. Playing again without a stop finds started_ equal to
  // target_ and moves on to 2; after a stop target_ is 2 already, and its blocks may be waiting.
  if (started_ == play) target_.store(++play);
  started_ = play;
  playing_.store(play);
  Wake();
  return play;
}

void TrackImpl::Stop() {
  playing_.store(0);
  // The reader starts over, so that the next play begins at once.
  if (started_ == target_.load()) target_.store(started_ + 1);
  Wake();
}

bool TrackImpl::IsPlaying() const { return playing_.load() != 0; }

bool TrackImpl::Failed(std::string* error) const {
  if (!failed_.load()) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  if (error) *error = error_;
  return true;
}

std::string TrackImpl::PlayError() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return play_error_;
}

void TrackImpl::SetPlayError(const std::string& why) {
  std::lock_guard<std::mutex> lock(mutex_);
  play_error_ = why;
}

void TrackImpl::Release() { engine_.Retire(this); }

void TrackImpl::Quit() {
  playing_.store(0);
  quit_.store(true);
  Wake();
}

void TrackImpl::Join() {
  if (reader_.joinable()) reader_.join();
}

void TrackImpl::Wake() {
  // The count changes before the notify, so a reader about to wait on the old count returns at
  // once instead of sleeping through the change.
  wake_.fetch_add(1);
  wake_.notify_one();
}

void TrackImpl::SetOpened(audio::Outcome outcome, const std::string& error) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    opened_ = outcome;
    error_ = error;
    if (outcome == audio::Outcome::Failed) {
      // A play of a track that failed to open ends in Mix as failed, so the same text must be
      // there for PlayError.
      play_error_ = error;
      failed_.store(true);
    }
  }
  opened_cv_.notify_all();
}

void TrackImpl::Run() {
  std::unique_ptr<Source> source;
  try {
    source = OpenSource(std::make_shared<SoundFile>(path_, hook_));
    SetOpened(audio::Outcome::Ready, {});
    std::uint64_t rendering = 0;
    bool ended = false;
    std::int64_t made = 0;  // frames made for the play being rendered
    for (;;) {
      // Loaded before quit_ and target_ are looked at: a change made after this line also moves
      // the count, and the wait below then does not sleep.
      const std::uint32_t wake = wake_.load();
      if (quit_.load()) break;
      const std::uint64_t play = target_.load();
      if (play != rendering) {
        if (rendering != 0) source->Rewind();
        rendering = play;
        ended = false;
        made = 0;
      }
      // Once the end is committed nothing more is made for this play; the reader sleeps until
      // target_ moves or the track quits.
      Block* block = ended ? nullptr : ring_.BeginWrite();
      if (!block) {
        wake_.wait(wake);
        continue;
      }
      bool end = false;
      bool failed = false;
      int frames = 0;
      try {
        frames = source->Render(block->samples, Block::kFrames, &end,
                                [this, play] { return quit_.load() || target_.load() != play; });
      } catch (const SoundReadError& e) {
        // This play fails where the data ends; the next one starts over.
        SetPlayError(e.what());
        // The failure travels through the ring as an empty last block, so the frames rendered
        // before it are still heard.
        end = failed = true;
        frames = 0;
      }
      if (!end && frames == 0) continue;  // cut short by a new play or the end of the track
      made += frames;
      // made counts over all blocks of the play, so a sound whose last block happens to be empty
      // is no failure.
      if (end && made == 0 && !failed) {
        SetPlayError("the sound file holds no sound");
        failed = true;
      }
      block->play = play;
      block->frames = frames;
      block->end = end;
      block->failed = failed;
      block->loud = std::any_of(block->samples, block->samples + 2 * frames,
                                [](float s) { return std::fabs(s) > 1e-4f; });
      ring_.CommitWrite();
      ended = end;
    }
  } catch (const std::exception& e) {
    // Failed before or after the player stopped waiting: the running play, if
    // any, ends in the callback and the next play reports it.
    SetOpened(audio::Outcome::Failed, e.what());
  }
  // The source goes before reader_done_ is set: a MIDI source borrows the shared font, and whoever
  // sees ReaderDone may count on it being gone.
  source.reset();
  // SDL frees its per-thread error text only for threads it started itself.
  SDL_TLSCleanup();
  reader_done_.store(true);
  engine_.ReaderFinished();
}

std::uint64_t TrackImpl::Mix(float* out, int frames, bool* failed) {
  const std::uint64_t play = playing_.load();
  bool consumed = false;
  if (play == 0) {
    // Not playing: drop what a stop made stale, so the reader can make the
    // next play's beginning ahead.
    const std::uint64_t target = target_.load();
    while (Block* b = ring_.Front()) {
      if (b->play >= target) break;
      ring_.Pop();
      offset_ = 0;
      consumed = true;
    }
    if (consumed) Wake();
    return 0;
  }
  *failed = failed_.load();
  bool ended = *failed;
  int done = 0;
  while (!ended && done < frames) {
    Block* b = ring_.Front();
    if (!b) break;  // late: silence until the reader catches up
    // A newer play began after playing_ was loaded above; its block stays for the next call.
    if (b->play > play) break;
    if (b->play < play) {
      ring_.Pop();
      offset_ = 0;
      consumed = true;
      continue;
    }
    // With 512 frames wanted and 300 left in the front block, this pass mixes 300 and the next
    // takes 212 from the following block. An empty block gives n = 0 and is popped at once,
    // passing on its end and failed marks.
    const int n = std::min(frames - done, b->frames - offset_);
    const float* src = b->samples + 2 * offset_;
    float* dst = out + 2 * done;
    for (int i = 0; i < 2 * n; ++i) dst[i] += src[i];
    if (b->loud && heard_ != play) {
      heard_ = play;
      engine_.NoteFirstSound();
    }
    offset_ += n;
    done += n;
    if (offset_ == b->frames) {
      ended = b->end;
      *failed = b->failed;
      ring_.Pop();
      offset_ = 0;
      consumed = true;
    }
  }
  if (consumed) Wake();
  if (!ended) return 0;
  std::uint64_t expected = play;
  // If the player stopped or restarted in the meantime, playing_ no longer holds this number, and
  // the end is not reported.
  return playing_.compare_exchange_strong(expected, 0) ? play : 0;
}

std::uint64_t TrackImpl::Abort(const std::string& why) {
  std::uint64_t play = playing_.load();
  // A failed exchange reloads play, so the loop also ends when Mix or Stop has cleared it first;
  // an end is thus claimed by one side only.
  while (play != 0 && !playing_.compare_exchange_weak(play, 0)) {
  }
  if (play != 0) SetPlayError(why);
  return play;
}
