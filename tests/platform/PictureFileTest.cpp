// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include "TestSupport.h"
#include "platform/Controls.h"
#include "platform/PictureFile.h"
#include "support/BmpHeader.h"

namespace {

// A GIF of one 1 x 1 frame on a screen of w x h pixels: the toolkit reads
// the frame's size from the header, and decodes the whole screen.
QByteArray GifScreen(quint16 w, quint16 h) {
  QByteArray g("GIF89a");
  AppendLE(g, w, 2);
  AppendLE(g, h, 2);
  g.append(QByteArray::fromHex("000000"));  // no colour table
  g.append(',');
  for (quint32 v : {0, 0, 1, 1}) AppendLE(g, v, 2);  // the frame: left, top, width, height
  // Its pixel, and the end.
  g.append(QByteArray::fromHex("0002024401003b"));
  return g;
}

TEST(PictureFileTest, RefusesWhatIsNoUsablePictureBeforeDecoding) {
  ScratchDir dir;
  QDir(dir.Dir()).mkdir(QStringLiteral("folder.bmp"));
  dir.Write(QStringLiteral("empty.bmp"), QByteArray());
  dir.Write(QStringLiteral("huge.bmp"), BmpHeader(100000, 100000));
  dir.Write(QStringLiteral("wide.bmp"), BmpHeader(70000, 1000));
  dir.Write(QStringLiteral("text.bmp"), QByteArray("hello"));
  // (Refused once decoded.)
  dir.Write(QStringLiteral("screen.gif"), GifScreen(5000, 4000));
  for (const char* name : {"folder.bmp", "empty.bmp", "huge.bmp", "wide.bmp", "text.bmp",
                           "missing.bmp", "screen.gif"}) {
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
  dir.Write(QStringLiteral("small-screen.gif"), GifScreen(3, 2));
  EXPECT_EQ(LoadPictureFile(dir.File(QStringLiteral("small-screen.gif"))).size(), QSize(3, 2));
  const QImage read = LoadPictureFile(dir.File(QStringLiteral("plain.bmp")));
  EXPECT_EQ(read.size(), QSize(5, 4));
  EXPECT_EQ(read.pixel(2, 2), qRgb(0, 0, 255));
}

}  // namespace
