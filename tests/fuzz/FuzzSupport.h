// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the fuzz targets share: a file in memory that the readers open by
// path, and a check that stops the run on the input that broke it.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// A property of the reader does not hold for this input: libFuzzer keeps
// the input as a crash.
#define FUZZ_CHECK(cond)                                                            \
  do {                                                                              \
    if (!(cond)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                 \
    }                                                                               \
  } while (false)

// An anonymous file that a reader opens by name through /proc: no file is
// left behind by a run, and each input is written without touching a disk.
class MemoryFile {
 public:
  MemoryFile() : fd_(::memfd_create("tickwell-fuzz", MFD_CLOEXEC)) {
    if (fd_ < 0) {
      std::perror("memfd_create");
      std::abort();
    }
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  ~MemoryFile() { ::close(fd_); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  // Makes the file hold exactly these bytes.
  void Set(const void* data, std::size_t size) {
    FUZZ_CHECK(::ftruncate(fd_, 0) == 0);
    const char* p = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
      const ssize_t n = ::pwrite(fd_, p + done, size - done, static_cast<off_t>(done));
      FUZZ_CHECK(n > 0);
      done += static_cast<std::size_t>(n);
    }
  }
  const std::string& Path() const { return path_; }

 private:
  int fd_;
  std::string path_;
};
