// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <vector>

#include "TestSupport.h"
#include "platform/MessageService.h"

namespace {

// Runs fn on the file dialog once it is open.
void OnFileDialog(std::function<void(QFileDialog*)> fn) {
  QTimer::singleShot(0, [fn] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) return fn(d);
    ADD_FAILURE() << "no file dialog open";
  });
}

TEST(QtMessageServiceTest, FileDialogStartsWhereAskedAndTakesANewNameWithTheDefaultExtension) {
  ScratchDir dir;
  const OpenFileRequest request{"開く", "wave,MIDIファイル (*.wav *.wave *.mid)", dir.Dir(), "wav"};
  QString title, start;
  QStringList filters;
  OnFileDialog([&](QFileDialog* d) {
    title = d->windowTitle();
    start = d->directory().absolutePath() + '/';
    filters = d->nameFilters();
    d->selectFile(QStringLiteral("new"));
    QMetaObject::invokeMethod(d, "accept");
  });
  QtMessageService service;
  EXPECT_EQ(service.AskOpenFileName(request), dir.File("new.wav"));
  EXPECT_EQ(title, "開く");
  EXPECT_EQ(start, dir.Dir());
  EXPECT_EQ(filters, QStringList{request.filter});

  OnFileDialog([](QFileDialog* d) { d->reject(); });
  EXPECT_EQ(service.AskOpenFileName(request), QString());
}

// The visible message box among the top-level windows, if any.
QMessageBox* OpenBox() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
  return nullptr;
}

TEST(QtMessageServiceTest, APostedErrorBoxOpensFromTheLoopAfterTheHandlerHasReturned) {
  QtMessageService service(QStringLiteral("ポコリン"));
  // Looked for while a box's own loop runs, and closed with its OK.
  bool handler_returned = false;
  std::vector<bool> opened_after_handler;
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    QMessageBox* box = OpenBox();
    if (!box) return;
    opened_after_handler.push_back(handler_returned);
    title = box->windowTitle();
    text = box->text();
    icon = box->icon();
    box->button(QMessageBox::Ok)->click();
  });
  look.start(10);

  // The handler that posts the box ends first.
  service.PostError(QStringLiteral("再生エラー"));
  handler_returned = true;
  EXPECT_EQ(OpenBox(), nullptr);
  // The loop delivers the posted box; it returns once the box is closed.
  QCoreApplication::processEvents();
  look.stop();
  EXPECT_EQ(opened_after_handler, std::vector<bool>{true});
  EXPECT_EQ(title, "ポコリン");
  EXPECT_EQ(text, "再生エラー");
  EXPECT_EQ(icon, QMessageBox::Critical);
  EXPECT_EQ(OpenBox(), nullptr);
}

// A box is tall and wide enough for its whole text: a Japanese sentence may
// break between any two characters, and a label cut to one line of a
// wrapped text hides its end.
TEST(QtMessageServiceTest, ABoxShowsItsWholeText) {
  QtMessageService service(QStringLiteral("ポコリン"));
  const QStringList texts = {
      QStringLiteral("再生エラー"),
      QStringLiteral("設定した文字盤用画像ファイルが見つかりません"),
      QStringLiteral("設定したボタン中央部画像ファイルが見つからないので、デフォルトのものを使います"),
      QStringLiteral("/home/user/とても長いフォルダの名前/さらに長いフォルダの名前/もう一つのフォルダ/"
                     "tickwell.ini に書き込めません"),
  };
  for (const QString& shown : texts) {
    QSize label_size, needed;
    bool seen = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
      QMessageBox* box = OpenBox();
      if (!box) return;
      if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        seen = true;
        label_size = label->size();
        needed = label->wordWrap() ? QSize(0, label->heightForWidth(label->width()))
                                   : label->sizeHint();
      }
      box->button(QMessageBox::Ok)->click();
    });
    look.start(10);
    service.ShowMessage(shown);
    look.stop();
    ASSERT_TRUE(seen) << shown.toStdString();
    EXPECT_TRUE(label_size.width() >= needed.width() && label_size.height() >= needed.height())
        << shown.toStdString() << ": label " << label_size.width() << "x" << label_size.height()
        << ", needs " << needed.width() << "x" << needed.height();
  }
}

}  // namespace
