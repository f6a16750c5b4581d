// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/SoundFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/audio/MidiSource.h"
#include "platform/audio/SoundFormatError.h"
#include "platform/audio/WaveSource.h"

namespace {

// A MIDI file is held whole; larger ones are refused.
constexpr std::int64_t kMaxMidiBytes = 8 << 20;

}  // namespace

SoundFile::SoundFile(const std::string& path, std::shared_ptr<const audio::ReadHook> hook)
    : hook_(std::move(hook)) {
  // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer yet; it is cleared again
  // below, once fstat has shown a regular file.
  fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) throw SoundFormatError("cannot read " + path + ": " + std::strerror(errno));
  struct stat st {};
  // The destructor does not run when a constructor throws, so the descriptor is closed by hand
  // here.
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd_);
    throw SoundFormatError("not a regular file: " + path);
  }
  const int flags = ::fcntl(fd_, F_GETFL);
  if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
  size_ = static_cast<std::int64_t>(st.st_size);
}

SoundFile::~SoundFile() { ::close(fd_); }

bool SoundFile::ReadAt(void* buf, std::size_t n, std::int64_t offset) const {
  auto* p = static_cast<char*>(buf);
  // One read may return less than was asked. If 32768 bytes are wanted and 20000 arrive, the next
  // pass asks for 12768 at an offset 20000 further on. A read of 0 is the end of the file and
  // fails the whole call, though part of the buffer is already written.
  while (n > 0) {
    const ssize_t got = hook_ && *hook_ ? (*hook_)(fd_, p, n, static_cast<off_t>(offset))
                                        : ::pread(fd_, p, n, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got;
    n -= static_cast<std::size_t>(got);
    offset += got;
  }
  return true;
}

std::unique_ptr<Source> OpenSource(std::shared_ptr<SoundFile> file) {
  unsigned char head[12] = {};
  if (file->size() < 12 || !file->ReadAt(head, sizeof head, 0))
    throw SoundFormatError("no sound in the file");
  if (std::memcmp(head, "MThd", 4) == 0) {
    if (file->size() > kMaxMidiBytes) throw SoundFormatError("MIDI file too large");
    std::vector<unsigned char> bytes(static_cast<std::size_t>(file->size()));
    if (!file->ReadAt(bytes.data(), bytes.size(), 0)) throw SoundFormatError("cannot read the MIDI file");
    return std::make_unique<MidiSource>(ParseMidi(bytes.data(), bytes.size(), kEngineRate));
  }
  if (IsRiffWave(head, file->size())) {
    // The function from Reader() holds a bare pointer to the file, so it is used up within this
    // call, before the file is moved into the source.
    const WaveHeader header = ReadWaveHeader(file->Reader(), file->size());
    return MakeWaveSource(std::move(file), header);
  }
  throw SoundFormatError("not a wave or MIDI file");
}
