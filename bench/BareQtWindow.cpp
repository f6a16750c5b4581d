// SPDX-License-Identifier: GPL-3.0-or-later
// The yardstick for the whole-program measurements: a bare Qt window with
// one 500 ms timer that does nothing. Built again with BARE_WITH_TEXT it
// shows a line of Japanese text (fontconfig, FreeType, HarfBuzz and a
// Japanese font), as the program's dialogs and menus do once they open.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#ifdef BARE_WITH_TEXT
#include <QLabel>
#endif

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.resize(100, 100);
#ifdef BARE_WITH_TEXT
  QLabel label(QStringLiteral("ポコリン 12:00"), &window);
#endif
  window.show();
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [] {});
  timer.start(500);
  return app.exec();
}
