#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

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

}  // namespace
