// SPDX-License-Identifier: GPL-3.0-or-later
// The picture checks on any bytes, read as a file the way the settings name
// one: a picture comes back no larger than the program takes, or nothing
// with a reason.
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QMessageLogContext>
#include <QString>
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "platform/PictureFile.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // The image format plugins are found through the application object.
  static QCoreApplication app(*argc, *argv);
  // The decoders' complaints about each broken input would cost more than
  // reading it.
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  return 0;
}

namespace {

// The toolkit's decoders are not instrumented, so the fuzzer sees no
// coverage of their own: each format, and each kind of picture it gave, is
// told apart here by a branch of its own, so that inputs that reach a new
// one are kept and worked on.
volatile int picture_kind;

int FormatKind(const QByteArray& f) {
  if (f == "bmp") return 1;
  if (f == "png") return 2;
  if (f == "gif") return 3;
  if (f == "jpeg") return 4;
  if (f == "ico") return 5;
  if (f == "cur") return 6;
  if (f == "pbm") return 7;
  if (f == "pgm") return 8;
  if (f == "ppm") return 9;
  if (f == "xbm") return 10;
  if (f == "xpm") return 11;
  return 0;
}

int PictureKind(const QImage& image) {
  switch (image.format()) {
    case QImage::Format_Invalid:
      return 0;
    case QImage::Format_Mono:
      return 1;
    case QImage::Format_MonoLSB:
      return 2;
    case QImage::Format_Indexed8:
      return 3;
    case QImage::Format_RGB32:
      return 4;
    case QImage::Format_ARGB32:
      return 5;
    case QImage::Format_ARGB32_Premultiplied:
      return 6;
    case QImage::Format_RGB888:
      return 7;
    case QImage::Format_Grayscale8:
      return 8;
    case QImage::Format_Grayscale16:
      return 9;
    case QImage::Format_RGBA64:
      return 10;
    case QImage::Format_RGBX64:
      return 11;
    default:
      return 12;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static MemoryFile file;
  file.Set(data, size);
  const QString path = QString::fromStdString(file.Path());
  QString why;
  const QImage image = ReadPictureFile(path, &why);
  picture_kind = 16 * FormatKind(QImageReader::imageFormat(path)) + PictureKind(image);
  if (image.isNull()) {
    FUZZ_CHECK(!why.isEmpty());
    return 0;
  }
  FUZZ_CHECK(why.isEmpty());
  FUZZ_CHECK(!image.size().isEmpty());
  FUZZ_CHECK(static_cast<qint64>(image.width()) * image.height() <= kMaxPicturePixels);
  return 0;
}
