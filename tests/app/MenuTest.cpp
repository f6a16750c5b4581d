// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <functional>
#include <vector>

#include "AppFixture.h"
#include "app/HelpWindow.h"
#include "platform/WindowServices.h"

namespace {

using MenuTest = AppFixture;

// The table of contents (its heading and its last entry) lies inside the
// browser's view.
bool ContentsInView(QTextBrowser& browser) {
  // The size comes first because the width decides where lines break, and with that the height and
  // place of every block measured below.
  browser.resize(680, 560);
  QTextDocument* doc = browser.document();
  // The scroll bar's value is the document offset at the top of the view, so it can be compared
  // directly with the block rectangles, which are in document coordinates.
  const int top = browser.verticalScrollBar()->value();
  const int bottom = top + browser.viewport()->height();
  for (const QString& text : {QStringLiteral("目次"), QStringLiteral("終了")}) {
    // The search starts at the top of the document and takes the first match, so the contents must
    // come before any other use of these words. Text that is not found gives an invalid block.
    const QTextBlock block = doc->find(text).block();
    if (!block.isValid()) return false;
    const QRectF r = doc->documentLayout()->blockBoundingRect(block);
    // Both edges must be inside; a block cut off by the edge of the view counts as not shown.
    if (r.top() < top || r.bottom() > bottom) return false;
  }
  return true;
}

TEST_F(MenuTest, TenEntriesInOrderWithThreeSeparators) {
  TForm1& f = Start();
  const QList<QAction*> items = f.PopupMenu1->actions();
  const QStringList expected = {
      "タイマー...", "カウントダウンタイマー...", "-", "設定...", "常に最前面に表示", "-",
      "ヘルプ...",   "バージョン情報...",         "-", "終了"};
  // Fatal, because the loop indexes both lists with the same counter.
  ASSERT_EQ(items.size(), expected.size());
  for (int i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(i);
    if (expected[i] == "-") {
      EXPECT_TRUE(items[i]->isSeparator());
      continue;
    }
    EXPECT_EQ(items[i]->text(), expected[i]);
    // No accelerator letters: the captions carry no mnemonic marker.
    EXPECT_FALSE(items[i]->text().contains('&'));
    EXPECT_TRUE(items[i]->isEnabled());
    // The top-most entry is the one entry with a check mark.
    EXPECT_EQ(items[i]->isCheckable(), items[i] == f.mnuonfront);
  }
  const QList<QAction*> named = {f.mnutimer,   f.mnu_cdntimer, f.mnusettei, f.mnuonfront,
                                 f.Readmetxt1, f.mnu_about,    f.Exit1};
  // Positions count the separators, so 2, 5 and 8 are left out. This ties each member to its
  // place, which the captions alone would not prove.
  const QList<int> places = {0, 1, 3, 4, 6, 7, 9};
  for (int i = 0; i < named.size(); ++i) EXPECT_EQ(items.indexOf(named[i]), places[i]);
}

TEST_F(MenuTest, AlwaysOnTopTwiceLeavesMarkAndFileAsTheyWere) {
  // The texts start with the mark off, with it on, and with CRLF line ends and other keys around
  // it. Two choices must give back even those line ends and keys.
  for (const QByteArray& text :
       {QByteArray("[pos]\nonfront=0\n"), QByteArray("[pos]\nonfront=1\n"),
        QByteArray("[pos]\r\nleft=10\r\nonfront=1\r\n[timer]\r\nonset=0\r\n")}) {
    SCOPED_TRACE(text.constData());
    // The file has to exist before Start(), which takes the mark from it.
    WriteIni(text);
    TForm1& f = Start();
    const bool mark = f.mnuonfront->isChecked();
    ASSERT_TRUE(ws::IsTopMost(&f)) << "top-most at start-up, whatever the mark";
    for (int choice = 1; choice <= 2; ++choice) {
      f.mnuonfront->trigger();  // as the menu does
      EXPECT_EQ(f.mnuonfront->isChecked(), choice == 1 ? !mark : mark);
      // From the first choice on the window follows the mark, unlike at start-up. With onfront=0
      // it goes from top-most with no mark to top-most with the mark, then to not top-most.
      EXPECT_EQ(ws::IsTopMost(&f), f.mnuonfront->isChecked()) << "choice " << choice;
    }
    EXPECT_EQ(ReadIni(), text) << "byte for byte";
    // The form must be gone before the next round writes its own text and starts again.
    form1.reset();
  }
}

TEST_F(MenuTest, HelpOpensThePageAtItsContents) {
  CopyDefaultFiles();
  // The page is not among the default files. The test for a missing help file relies on that.
  ASSERT_TRUE(QFile::copy(BuiltExeDir() + "tickwell.html", dir.File("tickwell.html")));
  TForm1& f = Start();
  f.Readmetxt1->trigger();
  ASSERT_NE(f.help_window, nullptr);
  HelpWindow* help = f.help_window;
  EXPECT_TRUE(help->isVisible());
  EXPECT_EQ(help->windowTitle(), QStringLiteral("ポコリン ヘルプ"));
  EXPECT_EQ(help->Browser()->source().toLocalFile(), dir.File("tickwell.html"));
  EXPECT_TRUE(help->Browser()->toPlainText().contains(QStringLiteral("目次")));
  EXPECT_TRUE(ContentsInView(*help->Browser()));
  EXPECT_TRUE(messages.messages.isEmpty());

  // Scrolled away and closed, the next opening is the same window at the
  // contents again.
  help->Browser()->verticalScrollBar()->setValue(help->Browser()->verticalScrollBar()->maximum());
  // Closing must only hide the window: the pointer kept in help is used again below.
  help->close();
  f.Readmetxt1Click();
  EXPECT_EQ(f.help_window, help);
  EXPECT_TRUE(help->isVisible());
  EXPECT_TRUE(ContentsInView(*help->Browser()));
}

TEST_F(MenuTest, MissingHelpFileGivesAMessageAndTheProgramRunsOn) {
  CopyDefaultFiles();
  TForm1& f = Start();
  f.Readmetxt1->trigger();
  // No empty window is left behind when the page is missing.
  EXPECT_EQ(f.help_window, nullptr);
  // Fatal, because the next lines read the first message.
  ASSERT_EQ(messages.messages.size(), 1);
  EXPECT_TRUE(messages.messages[0].startsWith(QStringLiteral("ヘルプファイルが見つかりません")));
  EXPECT_TRUE(messages.messages[0].contains(dir.File("tickwell.html")));
  // Still answering: the menu's other commands work.
  f.mnuonfront->trigger();
  // Compared with the mark itself, so the check holds whichever way the mark stood at the start.
  EXPECT_EQ(ws::IsTopMost(&f), f.mnuonfront->isChecked());
}

// A settings file that cannot be written is reported from the first moment
// of the run, before any dialog was opened: the check mark still changes.
TEST_F(MenuTest, AlwaysOnTopWithAnUnwritableSettingsFileSaysSo) {
  TForm1& f = Start();
  // Made after Start(), so the start itself runs without the obstacle. A folder of that name stops
  // the write whatever rights the user has.
  QDir(dir.Dir()).mkdir(QStringLiteral("tickwell.ini"));  // a folder: no write can succeed
  const bool mark = f.mnuonfront->isChecked();
  f.mnuonfront->trigger();
  EXPECT_NE(f.mnuonfront->isChecked(), mark);
  // Comparing the whole list also proves that the failure is reported just once.
  EXPECT_EQ(messages.errors, QStringList{dir.File(QStringLiteral("tickwell.ini")) +
                                         QStringLiteral(" に書き込めません")});
}

// The page explains every feature: each one has its section, reached from
// the table of contents, and names what the program shows.
TEST(HelpPage, CoversEveryFeature) {
  QFile page(BuiltExeDir() + "tickwell.html");
  ASSERT_TRUE(page.open(QIODevice::ReadOnly));
  const QString html = QString::fromUtf8(page.readAll());
  for (const char* anchor :
       {"contents", "button", "date", "menu", "alarm", "options", "ringing", "countdown", "houhou",
        "settings", "onfront", "tray", "ini", "once", "exit"}) {
    SCOPED_TRACE(anchor);
    // The raw HTML is searched, so an anchor written with another attribute, order or quoting
    // would not be found.
    EXPECT_TRUE(html.contains(QStringLiteral("<a name=\"%1\">").arg(anchor)));
    // The contents section is where the links start, so no link to it is required.
    if (QLatin1String(anchor) != QLatin1String("contents")) {
      EXPECT_TRUE(html.contains(QStringLiteral("<a href=\"#%1\">").arg(anchor)));
    }
  }
  for (const char* words :
       {"タイマー...", "カウントダウンタイマー...", "設定...", "常に最前面に表示", "ヘルプ...",
        "バージョン情報...", "終了", "SHIFTを押しながらボタン押し",
        "時計が消えてから３秒以内にボタン押し", "上と逆", "アラーム音を鳴らす", "自動停止",
        "アラーム時間に時計を自動的に表示", "アラームを止めると、タイマー予約もOFF", "tickwell.ini",
        "~/.local/share/tickwell/tickwell.ini", "ポコリン"}) {
    // Words split by a tag or a line break in the source do not match. A caption changed in the
    // menu must be changed on the page too.
    EXPECT_TRUE(html.contains(QString::fromUtf8(words))) << words;
  }
}

TEST_F(MenuTest, EitherMenuMakesTheButtonForegroundAndTakesTheFocusOnlyWhileOpen) {
  CopyDefaultFiles();
  TForm1& f = Start();
  f.show();
  // The state at rest: without an open menu the button does not take the keyboard focus.
  EXPECT_FALSE(ws::AcceptsFocus(&f));
  // A right press on the centre, then the tray icon, which opens the menu at
  // the mouse, as here.
  for (const auto& open : std::vector<std::function<void()>>{
           [&] { f.Image1MouseDown(TMouseButton::mbRight, ssRight, 4, 4); },
           [&] { f.PopupMenu1->popup(QPoint(900, 700)); }}) {
    // Another window's handle is set in each round, so the check below cannot pass on what the
    // round before left.
    desktop.foreground = 4242;
    open();
    ASSERT_TRUE(f.PopupMenu1->isVisible());
    EXPECT_EQ(desktop.foreground, static_cast<WindowHandle>(f.winId()));
    EXPECT_TRUE(ws::AcceptsFocus(&f));
    // Hiding the menu without choosing anything must be enough to give up the focus.
    f.PopupMenu1->hide();
    EXPECT_FALSE(ws::AcceptsFocus(&f));
  }
}

TEST_F(MenuTest, BringToFrontRaisesTheButtonAsForegroundWindow) {
  CopyDefaultFiles();
  TForm1& f = Start();
  desktop.foreground = 4242;
  f.BringToFront();
  EXPECT_TRUE(f.isVisible());
  EXPECT_EQ(desktop.foreground, static_cast<WindowHandle>(f.winId()));
}

TEST_F(MenuTest, TheTrayIconBringsAnOpenDialogForward) {
  CopyDefaultFiles();
  TForm1& f = Start();
  f.show();
  QDialog dialog;
  // Modal but opened with show(), which returns at once, so the test itself can go on and press
  // the tray icon.
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.show();
  QWidget other;
  other.show();
  other.activateWindow();
  // Activation arrives later through the event loop, hence the wait. It is fatal because the last
  // check would prove nothing if the dialog were already active.
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &other; }, 2000))
      << "another window is active first";
  f.TrayIcon1MouseDown(TMouseButton::mbLeft, ssLeft, 0, 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &dialog; }, 2000));
}

}  // namespace
