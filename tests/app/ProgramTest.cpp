// SPDX-License-Identifier: GPL-3.0-or-later
#include <QGuiApplication>
#include <QSessionManager>

#include "AppFixture.h"
#include "alarms/AlarmDispatcher.h"
#include "app/Program.h"

namespace {

class ProgramTest : public AppFixture {};

TEST_F(ProgramTest, TheSessionManagersCommitRequestClosesTheButtonAndSavesLikeExit) {
  CopyDefaultFiles();
  WriteIni("[timer2]\nonset=1\nhh=8\nmm=0\n");
  Program program(MakeServices(), dir.Dir());
  TForm1* f1 = program.form1();
  // The dispatcher wakes only when the test says so (MakeServices).
  bool closed = false;
  f1->on_closed = [&] { closed = true; };
  f1->show();
  f1->move(200, 300);

  // What the window system does when the session ends: it hands the
  // application's session manager to the commit request.
  auto* manager = qGuiApp->findChild<QSessionManager*>();
  ASSERT_NE(manager, nullptr);
  emit qGuiApp->commitDataRequest(*manager);

  EXPECT_TRUE(closed);
  EXPECT_FALSE(f1->isVisible());
  const QList<QByteArray> lines = LinesWithEnds(ReadIni());
  EXPECT_TRUE(lines.contains("left=200\n")) << ReadIni().toStdString();
  EXPECT_TRUE(lines.contains("top=300\n"));
  EXPECT_TRUE(lines.contains("[timer3]\n")) << "the armed flags of every slot are written";
  f1->on_closed = nullptr;
}

}  // namespace
