// SPDX-License-Identifier: GPL-3.0-or-later
// A plain window that stands for "the window the user was typing in": it
// fills itself with one colour and prints a line on standard output each time
// it becomes active or inactive, and each key it receives, so that a test
// can follow where the keyboard focus is. Runs on whatever platform
// QT_QPA_PLATFORM names (wayland for a native Wayland window, xcb for X11).
//   focus_probe TITLE [WIDTH HEIGHT]
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QRasterWindow>
#include <cstdio>
#include <cstdlib>

namespace {

class ProbeWindow : public QRasterWindow {
 public:
  explicit ProbeWindow(QString title) : title_(std::move(title)) {
    setTitle(title_);
    connect(this, &QWindow::activeChanged, this,
            [this] { Report(isActive() ? "active" : "inactive"); });
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(QRect(QPoint(0, 0), size()),
               isActive() ? QColor(40, 120, 200) : QColor(150, 150, 150));
    p.setPen(Qt::white);
    p.drawText(QRect(QPoint(0, 0), size()), Qt::AlignCenter,
               title_ + (isActive() ? QStringLiteral(" (active)") : QStringLiteral(" (inactive)")));
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (!e->text().isEmpty()) Report("key " + e->text().toUtf8());
  }

 private:
  void Report(const QByteArray& what) {
    std::printf("%s %s\n", title_.toUtf8().constData(), what.constData());
    std::fflush(stdout);
    update();
  }

  QString title_;
};

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: focus_probe TITLE [WIDTH HEIGHT]\n");
    return 2;
  }
  ProbeWindow window(QString::fromLocal8Bit(argv[1]));
  const int w = argc > 3 ? std::atoi(argv[2]) : 400;
  const int h = argc > 3 ? std::atoi(argv[3]) : 300;
  window.resize(w, h);
  window.show();
  std::printf("%s shown on %s\n", argv[1], qPrintable(QGuiApplication::platformName()));
  std::fflush(stdout);
  return app.exec();
}
