// SPDX-License-Identifier: GPL-3.0-or-later
// The clock window's opening on a real X server: the face drawn once, then
// every disc sent to the server, timed until the server has the full round
// window. The growing disc must reach the eye, so this runs under Xvfb: when
// started without an X display (as scripts/bench does), the program starts
// itself again under xvfb-run on a 1024 x 768 screen.
//
//   Opening/a        Opening() on a shown window, from the small starting disc
//   ShowToOpen/a     show() until the opening has run (includes waiting for
//                    the window system to expose the window)

#include <benchmark/benchmark.h>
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
#include "platform/WindowServices.h"
#include "support/SettableClock.h"

namespace {

constexpr const char* kUnderXvfb = "TICKWELL_OPENING_BENCH_UNDER_XVFB";

struct ClockWindow {
  explicit ClockWindow(int a) {
    state.tokei_size = a;
    clock.Set(2024, 5, 3, 10, 8, 30);
    form = std::make_unique<TForm2>(state, clock, random);
    form->Timer1->stop();
    form->auto_tick = false;
  }
  // Shows the window and runs the event loop until its opening has run.
  bool ShowAndOpen() {
    form->opening_radii.clear();
    form->show();
    QElapsedTimer timer;
    timer.start();
    while (form->opening_radii.empty() && timer.elapsed() < 5000) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    QGuiApplication::sync();
    return !form->opening_radii.empty();
  }

  SharedState state;
  SettableClock clock;
  StdRandom random;
  std::unique_ptr<TForm2> form;
};

// range(0): the clock radius; range(1): 1 for the paced opening a user
// sees, 0 for the bare cost of the discs.
void Opening(benchmark::State& st) {
  const int a = static_cast<int>(st.range(0));
  ClockWindow w(a);
  if (st.range(1) == 0) w.form->opening_ms = 0;
  if (!w.ShowAndOpen()) {
    st.SkipWithError("the window was never exposed");
    return;
  }
  for (auto _ : st) {
    ws::SetWindowRegion(w.form.get(), ws::EllipticRegion(a - 10, a - 10, a + 10, a + 10), true);
    QGuiApplication::sync();
    QElapsedTimer timer;
    timer.start();
    w.form->Opening();
    QGuiApplication::sync();  // until the server has the full window
    st.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
  }
  st.counters["discs"] = static_cast<double>(w.form->opening_radii.size());
}
BENCHMARK(Opening)
    ->ArgsProduct({{100, 200, 300}, {1, 0}})
    ->ArgNames({"a", "paced"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void ShowToOpen(benchmark::State& st) {
  ClockWindow w(static_cast<int>(st.range(0)));
  for (auto _ : st) {
    w.form->hide();
    QCoreApplication::processEvents();
    QGuiApplication::sync();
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
