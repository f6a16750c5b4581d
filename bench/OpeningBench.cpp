// SPDX-License-Identifier: GPL-3.0-or-later
// The clock window's opening on a real X server: the face drawn once, then
// every disc sent to the server, timed until the server has the full round
// window. The growing disc must reach the eye, so this runs under Xvfb: when
// started without an X display (as scripts/bench does), the program starts
// itself again under xvfb-run on a 1024 x 768 screen.
//
//   Opening/a        from the opening's first paint (its face, on the small
//                    starting disc) until the server has the full window;
//                    cpu_ms: the program's own time in it
//   ShowToOpen/a     show() until the opening has run (includes waiting for
//                    the window system to expose the window)

#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/SharedState.h"
#include "face/TForm2.h"
#include "platform/Clock.h"
#include "platform/Random.h"
#include "platform/window/Monitors.h"
#include "support/ClockWindowProbe.h"
#include "support/SettableClock.h"

namespace {

constexpr const char* kUnderXvfb = "TICKWELL_OPENING_BENCH_UNDER_XVFB";

std::int64_t ThreadCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Notes when the window last painted before its opening's first new disc:
// the opening's face, painted on the starting disc.
class OpeningStart : public QObject {
 public:
  explicit OpeningStart(QWidget& window) : QObject(&window) {
    window.installEventFilter(this);
    timer.start();
  }
  void Clear() { opened = false; }
  bool opened = false;  // the first new disc has come
  qint64 ns = 0;        // the paint before it, on the timer
  std::int64_t cpu_ns = 0;
  QElapsedTimer timer;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !opened) {
      ns = timer.nsecsElapsed();
      cpu_ns = ThreadCpuNs();
    }
    return QObject::eventFilter(watched, event);
  }
};

struct ClockWindow {
  explicit ClockWindow(int a) {
    state.tokei_size = a;
    clock.Set(2024, 5, 3, 10, 8, 30);
    form = std::make_unique<TForm2>(state, clock, random, screens);
    start = new OpeningStart(*form);
    watch = new DiscWatch(*form);
    watch->on_disc = [this](int) { start->opened = true; };
  }
  // Shows the window (its tick stopped: no frame is drawn but the
  // opening's) and runs the event loop until its opening has run.
  bool ShowAndOpen() {
    watch->Clear();
    start->Clear();
    form->show();
    RedrawTick(*form).stop();
    const bool opened = AwaitFullDisc(*form, state.tokei_size, 5000, true);
    QGuiApplication::sync();
    return opened;
  }
  void Hide() {
    form->hide();
    QCoreApplication::processEvents();
    QGuiApplication::sync();
  }

  SharedState state;
  SettableClock clock;
  StdRandom random;
  SystemScreens screens;
  std::unique_ptr<TForm2> form;
  OpeningStart* start = nullptr;  // the window's own
  DiscWatch* watch = nullptr;     // the window's own
};

// range(0): the clock radius.
void Opening(benchmark::State& st) {
  const int a = static_cast<int>(st.range(0));
  ClockWindow w(a);
  double cpu_ms = 0;
  for (auto _ : st) {
    st.PauseTiming();
    w.Hide();
    st.ResumeTiming();
    if (!w.ShowAndOpen()) {  // ends when the server has the full window
      st.SkipWithError("the window was never exposed");
      return;
    }
    const qint64 end = w.start->timer.nsecsElapsed();
    cpu_ms += static_cast<double>(ThreadCpuNs() - w.start->cpu_ns) / 1e6;
    st.SetIterationTime(static_cast<double>(end - w.start->ns) / 1e9);
  }
  st.counters["discs"] = static_cast<double>(w.watch->radii.size());
  st.counters["cpu_ms"] = benchmark::Counter(cpu_ms, benchmark::Counter::kAvgIterations);
}
BENCHMARK(Opening)->ArgName("a")->Arg(100)->Arg(200)->Arg(300)->UseManualTime()->Unit(
    benchmark::kMillisecond);

void ShowToOpen(benchmark::State& st) {
  ClockWindow w(static_cast<int>(st.range(0)));
  for (auto _ : st) {
    w.Hide();
    QElapsedTimer timer;
    timer.start();
    if (!w.ShowAndOpen()) {
      st.SkipWithError("the window was never exposed");
      return;
    }
    st.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
  }
}
BENCHMARK(ShowToOpen)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond);

bool OnX11() {
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  return !qgetenv("DISPLAY").isEmpty() && (platform.isEmpty() || platform.startsWith("xcb"));
}

// Starts this program again under its own X server; returns only on failure.
void RerunUnderXvfb(int argc, char** argv) {
  setenv(kUnderXvfb, "1", 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  std::vector<char*> args;
  char xvfb[] = "xvfb-run", auto_display[] = "-a", server[] = "-s",
       screen[] = "-screen 0 1024x768x24";
  args.insert(args.end(), {xvfb, auto_display, server, screen});
  for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  execvp(args[0], args.data());
  std::perror("xvfb-run");
}

}  // namespace

int main(int argc, char** argv) {
  if (!OnX11()) {
    if (qgetenv(kUnderXvfb).isEmpty()) RerunUnderXvfb(argc, argv);
    std::fprintf(stderr, "opening_bench needs an X display (xvfb-run)\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  QApplication app(argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
