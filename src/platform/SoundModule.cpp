// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SoundModule.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cstdlib>
#include <vector>

#include "platform/MediaError.h"

namespace {

// Finds the sound engine in a shared library, loads it at most once per SoundModule and hands out
// the pointer. Engine() loads under mutex_, on the caller's thread or on the one LoadAhead()
// starts, and publishes the result in the atomic engine_, which Loaded() reads without locking.
// Loaded engines are also listed in engines, which EndAudio() empties and shuts down at the end.
// The device functions at the bottom go through Loaded(), so they never cause a load.
QString module_path_override;
std::atomic<bool> audio_ended{false};
int idle_close_ms = 3000;

// Every engine loaded, to end at exit.
std::mutex engines_mutex;
std::vector<audio::Engine*> engines;

// Joins the process module's loader first, so that an engine still being loaded is in the list
// before the list is taken. The engines are shut down outside the lock, and audio_ended makes
// Loaded() return null and Engine() throw from then on.
void EndAudio() {
  SoundModule::Process().WaitForLoad();
  std::vector<audio::Engine*> ending;
  {
    std::lock_guard<std::mutex> lock(engines_mutex);
    ending.swap(engines);
    audio_ended = true;
  }
  for (audio::Engine* engine : ending) engine->Shutdown();
}

// Keeps each engine once, since two SoundModule objects that open the same file may be given the
// same engine, which would then be shut down twice.
void RememberEngine(audio::Engine* engine) {
  std::lock_guard<std::mutex> lock(engines_mutex);
  for (audio::Engine* known : engines)
    if (known == engine) return;
  if (engines.empty()) {
    // An empty list alone does not mean a first call, as EndAudio() empties it too; the flag keeps
    // the exit routine from being registered again.
    static bool registered = false;
    if (!registered) {
      registered = true;
      if (QCoreApplication::instance())
        qAddPostRoutine(&EndAudio);
      else
        std::atexit(&EndAudio);
    }
  }
  engines.push_back(engine);
}

}  // namespace

SoundModule::SoundModule(QStringList candidates) : candidates_(std::move(candidates)) {}

SoundModule::~SoundModule() { WaitForLoad(); }

void SoundModule::WaitForLoad() {
  if (loader_.joinable()) loader_.join();
}

SoundModule& SoundModule::Process() {
  // Never destroyed: EndAudio() joins its loader when the program ends.
  static SoundModule* module = [] {
    QStringList paths;
    // Read once, when the module is first asked for; a path set after that has no effect.
    if (!module_path_override.isEmpty()) {
      paths << module_path_override;
    } else {
      // Without an application object the folder comes from the running executable:
      // /opt/x/bin/tool gives /opt/x/bin, and the second candidate becomes
      // /opt/x/lib/tickwell/tickwell_audio.so.
      const QString dir = QCoreApplication::instance()
                              ? QCoreApplication::applicationDirPath()
                              : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section('/', 0, -2);
      paths << dir + QStringLiteral("/tickwell_audio.so")
            << QDir::cleanPath(dir + QStringLiteral("/../lib/tickwell/tickwell_audio.so"));
    }
    return new SoundModule(paths);
  }();
  return *module;
}

audio::Engine* SoundModule::Loaded() { return audio_ended ? nullptr : engine_.load(); }

QByteArray SoundModule::CandidateFiles() const {
  QByteArray files;
  for (const QString& path : candidates_) {
    struct stat st {};
    // A bare name is found by the loader's own search: it is what it is.
    if (!path.contains(QLatin1Char('/')) ||
        ::stat(QFile::encodeName(path).constData(), &st) != 0) {
      // A bare name thus looks the same each time, so its failure is remembered until another
      // candidate changes.
      files += "-;";
      continue;
    }
    // Inode and change time are included because a replaced file can keep its size and
    // modification time.
    files += QByteArray::number(static_cast<qulonglong>(st.st_dev)) + ',' +
             QByteArray::number(static_cast<qulonglong>(st.st_ino)) + ',' +
             QByteArray::number(static_cast<qlonglong>(st.st_size)) + ',' +
             QByteArray::number(static_cast<qlonglong>(st.st_mtim.tv_sec)) + '.' +
             QByteArray::number(static_cast<qlonglong>(st.st_mtim.tv_nsec)) + ',' +
             QByteArray::number(static_cast<qlonglong>(st.st_ctim.tv_sec)) + '.' +
             QByteArray::number(static_cast<qlonglong>(st.st_ctim.tv_nsec)) + ';';
  }
  return files;
}

// Takes mutex_, so it would wait for a load under way; LoadAhead() calls it only when its own
// loader is not running.
bool SoundModule::KnownToFail() {
  std::lock_guard<std::mutex> lock(mutex_);
  return failed_ && !engine_.load() && CandidateFiles() == failed_files_;
}

audio::Engine& SoundModule::Engine() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (audio_ended) throw MediaError("sound has ended with the program");
  if (audio::Engine* engine = engine_.load()) return *engine;
  // Looked at before the load, so that a file changed while it is tried is
  // tried again.
  const QByteArray files = CandidateFiles();
  if (failed_ && files == failed_files_) throw MediaError(failed_error_);
  // Counts one pass over the candidates, not each path; a failure answered from memory is not
  // counted.
  ++attempts_;
  QString errors;
  for (const QString& path : candidates_) {
    // RTLD_NOW makes a missing symbol fail here, where the next candidate can still be tried, and
    // not at a later call.
    void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      errors += QString::fromLocal8Bit(::dlerror()) + QStringLiteral("; ");
      continue;
    }
    using Entry = audio::Engine* (*)(int);
    auto entry = reinterpret_cast<Entry>(::dlsym(handle, "tickwell_audio_engine"));
    // The entry point is told which interface version this program speaks; a null answer is taken
    // as a version mismatch, a missing entry point as no engine.
    audio::Engine* engine = entry ? entry(audio::kApiVersion) : nullptr;
    if (!engine) {
      errors += path + (entry ? QStringLiteral(": another version; ") : QStringLiteral(": no engine; "));
      ::dlclose(handle);
      continue;
    }
    // The module stays loaded for the rest of the run: its threads may run
    // until the end.
    engine->SetEndSink(&PlayerEnded);
    engine->SetIdleCloseMs(idle_close_ms);
    RememberEngine(engine);
    // Published last: whoever gets the engine from Loaded() finds its end sink and idle time
    // already set.
    engine_ = engine;
    failed_ = false;
    return *engine;
  }
  failed_ = true;
  failed_files_ = files;
  failed_error_ = "cannot load the sound engine: " + errors.toStdString();
  throw MediaError(failed_error_);
}

void SoundModule::LoadAhead(bool midi) {
  if (midi) want_midi_ = true;
  if (audio::Engine* engine = Loaded()) {
    // The exchange lets only one side act on a wish, this call or the loader thread.
    if (want_midi_.exchange(false)) engine->PrepareMidi();
    return;
  }
  // A load under way takes the MIDI wish with it.
  if (loader_.joinable() && !loader_done_) return;
  // Nothing to load ahead: the module failed and has not changed since.
  if (KnownToFail()) return;
  // Joins a loader that has finished, because assigning to a std::thread that is still joinable
  // ends the program.
  WaitForLoad();
  // Cleared before the thread starts; done afterwards, it could wipe out the true that a quick
  // loader has already set.
  loader_done_ = false;
  loader_ = std::thread([this] {
    try {
      audio::Engine& engine = Engine();
      if (want_midi_.exchange(false)) engine.PrepareMidi();
    } catch (const MediaError&) {
      // Said again by the Open() that needs it.
    }
    loader_done_ = true;
  });
}

void SetAudioModulePath(const QString& path) { module_path_override = path; }

bool AudioEnded() { return audio_ended; }

void SetAudioDeviceIdleCloseMs(int ms) {
  // Kept for an engine loaded later, which gets it in Engine(); one already loaded is told
  // directly.
  idle_close_ms = ms;
  if (audio::Engine* engine = SoundModule::Process().Loaded()) engine->SetIdleCloseMs(ms);
}

bool AudioDeviceIsOpen() {
  audio::Engine* engine = SoundModule::Process().Loaded();
  return engine && engine->DeviceOpen();
}

int AudioDeviceOpenCount() {
  audio::Engine* engine = SoundModule::Process().Loaded();
  return engine ? engine->DeviceOpens() : 0;
}

std::int64_t LastFirstSoundNs() {
  audio::Engine* engine = SoundModule::Process().Loaded();
  return engine ? engine->LastFirstSoundNs() : 0;
}
