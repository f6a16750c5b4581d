// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <memory>
#include <vector>

#include "TestSupport.h"
#include "platform/MachineWakeup.h"
#include "platform/SleepWatcher.h"
#include "support/SettableClock.h"

namespace {

// A bus daemon of the test's own, with the stand-in services of
// tests/support/standin_bus.py on it; removed at the end of the test.
class PrivateBus {
 public:
  PrivateBus() {
    daemon_.setProgram(QStringLiteral("dbus-daemon"));
    daemon_.setArguments({QStringLiteral("--config-file=/usr/share/dbus-1/session.conf"),
                          QStringLiteral("--nofork"), QStringLiteral("--address=") + Address()});
    daemon_.start();
    started_ = daemon_.waitForStarted(5000) &&
               QTest::qWaitFor([this] { return QFile::exists(dir_.File("bus")); }, 5000);
  }
  ~PrivateBus() {
    for (auto& p : services_) {
      p->kill();
      p->waitForFinished(5000);
    }
    daemon_.kill();
    daemon_.waitForFinished(5000);
  }
  bool Started() const { return started_; }
  QByteArray Address() const { return ("unix:path=" + dir_.File("bus")).toUtf8(); }
  // Starts a stand-in; true once it owns its name.
  bool Serve(const char* role, const char* mode = "answer") {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(Address()));
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    p->start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral(TICKWELL_STANDIN_BUS), QString::fromLatin1(role), dir_.File("log"),
              QString::fromLatin1(mode)});
    services_.push_back(std::move(p));
    return QTest::qWaitFor([this] { return Log().contains("ready"); }, 10000);
  }
  QStringList Log() const {
    QString text = QString::fromUtf8(dir_.Read(QStringLiteral("log")));
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }
  bool Logged(const QString& line) const { return Log().contains(line); }
  // Calls a control of a stand-in, from a connection of the test's own.
  void Control(const char* service, const char* path, const char* method, QVariantList args) {
    const QString name = QStringLiteral("tickwell-test-control");
    {
      QDBusConnection c = QDBusConnection::connectToBus(QString::fromUtf8(Address()), name);
      QDBusMessage m = QDBusMessage::createMethodCall(
          QString::fromLatin1(service), QString::fromLatin1(path),
          QStringLiteral("org.tickwell.StandIn"), QString::fromLatin1(method));
      m.setArguments(args);
      const QDBusMessage reply = c.call(m, QDBus::Block, 5000);
      EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << qPrintable(reply.errorMessage());
    }
    QDBusConnection::disconnectFromBus(name);
  }

 private:
  ScratchDir dir_;
  QProcess daemon_;
  std::vector<std::unique_ptr<QProcess>> services_;
  bool started_ = false;
};

// How often a 20 ms timer ran while the condition was awaited: the user
// interface thread was never held for long.
struct Turns {
  Turns() {
    QObject::connect(&timer, &QTimer::timeout, [this] { ++turns; });
    timer.start(20);
  }
  QTimer timer;
  int turns = 0;
};

class PowerDevilTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bus.Started()) << "dbus-daemon could not start";
    env = std::make_unique<ScopedEnv>("DBUS_SESSION_BUS_ADDRESS", bus.Address());
  }
  // A wake-up whose answers are counted.
  std::unique_ptr<PowerDevilWakeup> Make() {
    auto w = std::make_unique<PowerDevilWakeup>();
    w->on_answer = [this](bool ok) { answers.push_back(ok); };
    w->on_woken = [this] { ++woken; };
    return w;
  }
  bool Answers(size_t n) {
    return QTest::qWaitFor([this, n] { return answers.size() >= n; }, 10000);
  }

  PrivateBus bus;
  std::unique_ptr<ScopedEnv> env;
  std::vector<bool> answers;
  int woken = 0;
};

// The calls for a wake-up armed, moved, called back, removed and left at
// the end of the program.
TEST_F(PowerDevilTest, ArmsMovesAnswersTheCallBackAndClears) {
  ASSERT_TRUE(bus.Serve("powerdevil"));
  auto wakeup = Make();
  wakeup->WakeAt(1797580800000LL);  // 2026-12-18 07:00 UTC
  ASSERT_TRUE(Answers(1));
  EXPECT_TRUE(answers[0]);
  EXPECT_TRUE(wakeup->Armed());
  wakeup->WakeAt(1797584400500LL);  // an hour later and half a second: whole seconds, never before
  ASSERT_TRUE(Answers(2));
  EXPECT_TRUE(bus.Logged("clearWakeup 1"));
  EXPECT_EQ(bus.Log().filter("scheduleWakeup").join('|'),
            "scheduleWakeup own-name /org/tickwell/Wakeup 1797580800|"
            "scheduleWakeup own-name /org/tickwell/Wakeup 1797584401");

  bus.Control(PowerDevilWakeup::kService, PowerDevilWakeup::kPath, "CallBack", {});
  EXPECT_TRUE(QTest::qWaitFor([this] { return woken == 1; }, 10000));
  EXPECT_TRUE(QTest::qWaitFor([this] { return bus.Logged("wakeupCallback answered"); }, 10000));

  wakeup->WakeAt(-1);
  EXPECT_TRUE(QTest::qWaitFor([this] { return bus.Logged("clearWakeup 2"); }, 10000));
  EXPECT_FALSE(wakeup->Armed());
  wakeup->WakeAt(1797588000000LL);
  ASSERT_TRUE(Answers(3));
  wakeup.reset();
  EXPECT_TRUE(QTest::qWaitFor([this] { return bus.Logged("clearWakeup 3"); }, 10000))
      << "the program's end removes its wake-up";
  EXPECT_EQ(bus.Log().filter("scheduleWakeup").size(), 3);
}

// A power manager that is not there, says no, never answers or answers
// after the second: no wake-up, the program never held, and the instant is
// not asked for again until it changes.
TEST_F(PowerDevilTest, AbsentRefusingSilentOrLate) {
  struct Case {
    const char* what;
    const char* mode;  // nullptr: no power manager on the bus
  };
  for (const Case& c : {Case{"absent", nullptr}, Case{"an error", "error"},
                        Case{"never answers", "silent"}, Case{"answers after 3 s", "late"}}) {
    SCOPED_TRACE(c.what);
    PrivateBus own;
    ASSERT_TRUE(own.Started());
    ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", own.Address());
    if (c.mode) {
      ASSERT_TRUE(own.Serve("powerdevil", c.mode));
    }
    answers.clear();
    auto wakeup = Make();
    Turns turns;
    QElapsedTimer waited;
    waited.start();
    wakeup->WakeAt(1797580800000LL);
    ASSERT_TRUE(Answers(1));
    EXPECT_FALSE(answers[0]);
    EXPECT_FALSE(wakeup->Armed());
    EXPECT_LT(waited.elapsed(), 3000) << "given up after a second";
    EXPECT_GE(turns.turns, static_cast<int>(waited.elapsed() / 20 / 3)) << "the event loop ran on";
    wakeup->WakeAt(1797580800000LL);
    QTest::qWait(300);
    EXPECT_EQ(answers.size(), 1u) << "the same instant is not asked again";
    wakeup->WakeAt(1797584400000LL);
    ASSERT_TRUE(Answers(2)) << "a new instant is";
    if (c.mode && QByteArray(c.mode) == "late") {
      QTest::qWait(3500);
      EXPECT_FALSE(wakeup->Armed()) << "an answer after the give-up arms nothing";
    }
    wakeup.reset();
  }
}

// No session bus at all: no wake-up, said once.
TEST_F(PowerDevilTest, NoBus) {
  ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", QByteArray("unix:path=/nonexistent/bus"));
  auto wakeup = Make();
  wakeup->WakeAt(1797580800000LL);
  ASSERT_TRUE(Answers(1));
  EXPECT_FALSE(answers[0]);
}

class LogindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bus.Started()) << "dbus-daemon could not start";
    env = std::make_unique<ScopedEnv>("DBUS_SYSTEM_BUS_ADDRESS", bus.Address());
    clock.SetUtcMs(UtcOf("2026-12-18T06:00:00"));
  }
  std::unique_ptr<SleepWatcher> Watch() {
    auto w = std::make_unique<SleepWatcher>(clock);
    w->on_settled = [this] { settled = true; };
    w->on_resume = [this](long long from, long long to) { resumes.push_back({from, to}); };
    w->Watch();
    EXPECT_TRUE(QTest::qWaitFor([this] { return settled; }, 10000));
    return w;
  }
  void Sleep(bool start) {
    bus.Control("org.freedesktop.login1", "/org/freedesktop/login1", "Sleep", {start});
  }

  PrivateBus bus;
  std::unique_ptr<ScopedEnv> env;
  SettableClock clock;
  bool settled = false;
  std::vector<std::pair<long long, long long>> resumes;
};

// PrepareForSleep(true), the machine asleep for an hour and a half,
// PrepareForSleep(false): one resume with the wall clock of both. A false
// without a true, and a second false, are none; the clocks are not looked
// at while logind tells.
TEST_F(LogindTest, OneResumePerSleep) {
  ASSERT_TRUE(bus.Serve("logind"));
  auto watcher = Watch();
  EXPECT_TRUE(watcher->FromLogind());
  Sleep(false);
  Sleep(true);
  ASSERT_TRUE(QTest::qWaitFor([this] { return bus.Logged("PrepareForSleep true"); }, 5000));
  QTest::qWait(200);
  clock.Suspend(90 * 60000LL);
  Sleep(false);
  Sleep(false);
  ASSERT_TRUE(QTest::qWaitFor([this] { return !resumes.empty(); }, 5000));
  QTest::qWait(300);
  ASSERT_EQ(resumes.size(), 1u);
  EXPECT_EQ(resumes[0].first, UtcOf("2026-12-18T06:00:00"));
  EXPECT_EQ(resumes[0].second, UtcOf("2026-12-18T07:30:00"));
  watcher->Look();
  EXPECT_EQ(resumes.size(), 1u);
}

// Without logind (or without a system bus), a sleep is found at a look:
// the boot-time clock ran ahead of the monotonic one.
TEST_F(LogindTest, WithoutLogindTheClocksTell) {
  for (const bool any_bus : {true, false}) {
    SCOPED_TRACE(any_bus ? "a bus without logind" : "no system bus");
    settled = false;
    resumes.clear();
    ScopedEnv address("DBUS_SYSTEM_BUS_ADDRESS",
                      any_bus ? bus.Address() : QByteArray("unix:path=/nonexistent/bus"));
    auto watcher = Watch();
    EXPECT_FALSE(watcher->FromLogind());
    clock.AdvanceMs(40000);
    watcher->Look();
    EXPECT_TRUE(resumes.empty()) << "awake";
    const long long before = clock.UtcMs();
    clock.AdvanceMs(10000);
    clock.Suspend(3 * 86400000LL);
    watcher->Look();
    ASSERT_EQ(resumes.size(), 1u);
    EXPECT_EQ(resumes[0].first, before);
    EXPECT_EQ(resumes[0].second, clock.UtcMs());
    watcher->Look();
    EXPECT_EQ(resumes.size(), 1u);
  }
}

}  // namespace
