// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include "TestSupport.h"
#include "platform/Controls.h"
#include "platform/PictureFile.h"
#include "support/BmpHeader.h"

namespace {

TEST(PictureFileTest, RefusesWhatIsNoUsablePictureBeforeDecoding) {
  ScratchDir dir;
  QDir(dir.Dir()).mkdir(QStringLiteral("folder.bmp"));
  dir.Write(QStringLiteral("empty.bmp"), QByteArray());
  dir.Write(QStringLiteral("huge.bmp"), BmpHeader(100000, 100000));
  dir.Write(QStringLiteral("wide.bmp"), BmpHeader(70000, 1000));
  dir.Write(QStringLiteral("text.bmp"), QByteArray("hello"));
  for (const char* name :
       {"folder.bmp", "empty.bmp", "huge.bmp", "wide.bmp", "text.bmp", "missing.bmp"}) {
    QString why;
    EXPECT_TRUE(ReadPictureFile(dir.File(QString::fromLatin1(name)), &why).isNull()) << name;
    EXPECT_FALSE(why.isEmpty()) << name;
    EXPECT_THROW(LoadPictureFile(dir.File(QString::fromLatin1(name))), PictureLoadError) << name;
  }
  // A device is no picture either, and reading it must not block.
  EXPECT_TRUE(ReadPictureFile(QStringLiteral("/dev/zero")).isNull());

  // A picture control keeps what it had.
  TImage image(nullptr);
  QImage before(3, 3, QImage::Format_RGB32);
  before.fill(Qt::green);
  image.SetPicture(before);
  EXPECT_FALSE(image.LoadFromFile(dir.File(QStringLiteral("huge.bmp"))));
  EXPECT_EQ(image.Picture(), before);
}

TEST(PictureFileTest, ReadsByContentWhateverTheName) {
  ScratchDir dir;
  QImage png(12, 7, QImage::Format_RGB32);
  png.fill(Qt::red);
  ASSERT_TRUE(png.save(dir.File(QStringLiteral("png.bmp")), "PNG"));
  QImage bmp(5, 4, QImage::Format_RGB32);
  bmp.fill(Qt::blue);
  ASSERT_TRUE(bmp.save(dir.File(QStringLiteral("plain.bmp")), "BMP"));
  EXPECT_EQ(LoadPictureFile(dir.File(QStringLiteral("png.bmp"))).size(), QSize(12, 7));
  const QImage read = LoadPictureFile(dir.File(QStringLiteral("plain.bmp")));
  EXPECT_EQ(read.size(), QSize(5, 4));
  EXPECT_EQ(read.pixel(2, 2), qRgb(0, 0, 255));
}

}  // namespace
