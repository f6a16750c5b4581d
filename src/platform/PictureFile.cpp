// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PictureFile.h"

#include <QFileInfo>
#include <QIODevice>
#include <QImageReader>

QImage ReadPictureFile(const QString& path, QString* why) {
  auto fail = [why](const QString& reason) {
    if (why) *why = reason;
    return QImage();
  };
  const QFileInfo info(path);
  // Directories, devices and pipes are no pictures, and reading a device
  // could block for ever.
  if (!info.isFile()) return fail(QStringLiteral("not a file: ") + path);
  if (info.size() == 0) return fail(QStringLiteral("empty file: ") + path);

  QImageReader reader(path);
  // A Windows bitmap (the default pictures are) goes straight to the
  // toolkit's own reader: deciding by content would first load every image
  // plugin (and libjpeg), which costs milliseconds at start-up and memory
  // for the rest of the run, only to end at that same reader.
  if (reader.device() && reader.device()->open(QIODevice::ReadOnly) &&
      reader.device()->peek(2) == "BM") {
    reader.setFormat("bmp");
    reader.setAutoDetectImageFormat(false);
  } else {
    reader.setDecideFormatFromContent(true);
  }
  auto too_large = [&](QSize size) {
    return static_cast<qint64>(size.width()) * size.height() > kMaxPicturePixels;
  };
  auto fail_too_large = [&](QSize size) {
    return fail(QStringLiteral("picture too large (%1 x %2): %3")
                    .arg(size.width())
                    .arg(size.height())
                    .arg(path));
  };
  const QSize size = reader.size();
  if (!size.isValid() || size.isEmpty()) return fail(QStringLiteral("not a picture: ") + path);
  if (too_large(size)) return fail_too_large(size);
  QImage image = reader.read();
  if (image.isNull()) return fail(QStringLiteral("cannot read the picture: ") + path);
  // A header may name a smaller size than the picture it holds (a GIF's
  // names its first frame, and the whole screen is decoded).
  if (too_large(image.size())) return fail_too_large(image.size());
  return image;
}

QImage LoadPictureFile(const QString& path) {
  QString why;
  QImage image = ReadPictureFile(path, &why);
  if (image.isNull()) throw PictureLoadError(why.toStdString());
  return image;
}
