// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRect>
#include <QtEndian>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "Art.h"
#include "Chime.h"
#include "DefaultFiles.h"
#include "TestSupport.h"
#include "support/DataFiles.h"

namespace {

int Lightness(QRgb c) { return (qRed(c) + qGreen(c) + qBlue(c)) / 3; }

// A light colour without a strong hue, the kind that suits as the base
// colour of the hand outlines.
bool IsCalmLight(QRgb c) {
  const int lo = std::min({qRed(c), qGreen(c), qBlue(c)});
  const int hi = std::max({qRed(c), qGreen(c), qBlue(c)});
  return lo >= 200 && hi - lo <= 30;
}

QRect OpaqueBounds(const QImage& img) {
  QRect box;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (qAlpha(img.pixel(x, y)) == 255) box |= QRect(x, y, 1, 1);
  return box;
}

// Sums of the colour channels over the opaque pixels.
struct ChannelSums {
  long long red = 0, green = 0, blue = 0;
  int count = 0;
};

ChannelSums SumOpaque(const QImage& img) {
  ChannelSums s;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QRgb c = img.pixel(x, y);
      if (qAlpha(c) != 255) continue;
      s.red += qRed(c);
      s.green += qGreen(c);
      s.blue += qBlue(c);
      ++s.count;
    }
  return s;
}

TEST(ArtPictures, HaveTheirSizes) {
  struct Case {
    const char* what;
    QImage image;
    int size;
  };
  const Case cases[] = {
      {"pedestal default", art::Pedestal(), 45},
      {"pedestal file size", art::Pedestal(90), 90},
      {"pedestal largest button", art::Pedestal(70), 70},
      {"centre default", art::ButtonCentre(), 30},
      {"centre file size", art::ButtonCentre(60), 60},
      {"alarm default", art::AlarmCentre(), 30},
      {"alarm file size", art::AlarmCentre(60), 60},
      {"dial", art::DialPicture(), 400},
      {"small dial", art::DialPicture(200), 200},
      {"star", art::StarSprite(), 32},
      {"blue ball", art::BlueBallSprite(), 32},
      {"red ball", art::RedBallSprite(), 32},
      {"icon", art::ProgramIcon(), 64},
      {"small icon", art::ProgramIcon(16), 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.image.width(), c.size);
    EXPECT_EQ(c.image.height(), c.size);
  }
}

TEST(ArtSprites, MasksAreBinary) {
  struct Case {
    const char* what;
    QImage image;
  };
  const Case cases[] = {{"star", art::StarSprite()},
                        {"blue ball", art::BlueBallSprite()},
                        {"red ball", art::RedBallSprite()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.image.hasAlphaChannel());
    int opaque = 0, clear = 0, partial = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        const int a = qAlpha(c.image.pixel(x, y));
        if (a == 255) {
          ++opaque;
        } else if (a == 0) {
          ++clear;
        } else {
          ++partial;
        }
      }
    EXPECT_EQ(partial, 0);
    EXPECT_GT(opaque, 0);
    EXPECT_GT(clear, 0);
    // The corners of every cell show the face through the mask.
    for (QPoint corner : {QPoint(0, 0), QPoint(31, 0), QPoint(0, 31), QPoint(31, 31)})
      EXPECT_EQ(qAlpha(c.image.pixel(corner)), 0);
  }
}

TEST(ArtSprites, BallsAreRoundCentredAndGlossy) {
  struct Case {
    const char* what;
    QImage image;
    bool blue;
  };
  const Case cases[] = {{"blue", art::BlueBallSprite(), true},
                        {"red", art::RedBallSprite(), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QRect box = OpaqueBounds(c.image);
    EXPECT_GE(box.width(), 18);
    EXPECT_LE(box.width(), 20);
    EXPECT_GE(box.height(), 18);
    EXPECT_LE(box.height(), 20);
    // Centred: the box's middle lies within a pixel of the cell's middle.
    EXPECT_NEAR((box.left() + box.right()) / 2.0, 15.5, 1.0);
    EXPECT_NEAR((box.top() + box.bottom()) / 2.0, 15.5, 1.0);

    // A disc, not a square: about pi r^2 pixels, and the box's corners clear.
    const ChannelSums s = SumOpaque(c.image);
    EXPECT_NEAR(s.count, 3.14159 * 9.5 * 9.5, 30);
    EXPECT_EQ(qAlpha(c.image.pixel(box.topLeft())), 0);
    EXPECT_EQ(qAlpha(c.image.pixel(box.bottomRight())), 0);

    if (c.blue) {
      EXPECT_GT(s.blue, 2 * s.red);
    } else {
      EXPECT_GT(s.red, 2 * s.blue);
    }

    // The gloss: a near-white spot in the upper left quarter of the ball,
    // and a clearly darker lower right.
    bool shine = false;
    for (int y = box.top(); y < 16; ++y)
      for (int x = box.left(); x < 16; ++x)
        if (qAlpha(c.image.pixel(x, y)) == 255 && Lightness(c.image.pixel(x, y)) > 230)
          shine = true;
    EXPECT_TRUE(shine);
    EXPECT_LT(Lightness(c.image.pixel(22, 22)), 150);
  }
}

TEST(ArtSprites, StarFillsTheCellOrangeWithABlueOutline) {
  const QImage star = art::StarSprite();
  const QRect box = OpaqueBounds(star);
  EXPECT_GE(box.width(), 29);
  EXPECT_GE(box.height(), 28);
  EXPECT_EQ(qAlpha(star.pixel(16, 16)), 255);
  // Between two points of the star the cell stays clear.
  EXPECT_EQ(qAlpha(star.pixel(4, 30)), 0);
  EXPECT_EQ(qAlpha(star.pixel(16, 30)), 0);

  // Orange is the body colour: more of the star than the outline or the face.
  int orange = 0, blue = 0, other = 0, rim = 0, blueRim = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const QRgb c = star.pixel(x, y);
      if (qAlpha(c) != 255) continue;
      const bool isBlue = qBlue(c) > qRed(c) + 40;
      if (isBlue) {
        ++blue;
      } else if (qRed(c) > 200 && qGreen(c) > 80 && qGreen(c) < 225 && qBlue(c) < 120) {
        ++orange;
      } else {
        ++other;
      }
      bool edge = x == 0 || y == 0 || x == 31 || y == 31;
      for (QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
        const QPoint n(x + d.x(), y + d.y());
        if (star.valid(n) && qAlpha(star.pixel(n)) == 0) edge = true;
      }
      if (edge) {
        ++rim;
        if (isBlue) ++blueRim;
      }
    }
  EXPECT_GT(orange, blue);
  EXPECT_GT(orange, 2 * other);
  // The outline is blue all round.
  EXPECT_GT(blueRim, rim * 3 / 4);
}

TEST(ArtButton, PedestalIsLitFromTheUpperLeft) {
  for (int size : {45, 90}) {
    SCOPED_TRACE(size);
    const QImage img = art::Pedestal(size);
    EXPECT_FALSE(img.hasAlphaChannel());
    // On the outer rim, on the diagonal through the centre.
    const int near = static_cast<int>(size * 0.5 - size * 0.46 * std::sqrt(0.5));
    const int far = size - 1 - near;
    EXPECT_GT(Lightness(img.pixel(near, near)), Lightness(img.pixel(far, far)) + 40);
  }
}

TEST(ArtButton, AlarmCentreStandsOutFromTheCentre) {
  const QImage centre = art::ButtonCentre(60);
  const QImage alarm = art::AlarmCentre(60);
  EXPECT_FALSE(centre.hasAlphaChannel());
  EXPECT_FALSE(alarm.hasAlphaChannel());
  const ChannelSums c = SumOpaque(centre.convertToFormat(QImage::Format_ARGB32));
  const ChannelSums a = SumOpaque(alarm.convertToFormat(QImage::Format_ARGB32));
  EXPECT_GT(a.red, 2 * a.blue);
  EXPECT_GT(a.red, c.red * 3 / 2);
  EXPECT_GT(c.green, c.red);

  // The centre stays calm where the timer mark is drawn: no pixel in its
  // middle third differs much from the middle pixel.
  const QRgb middle = centre.pixel(30, 30);
  for (int y = 20; y < 40; ++y)
    for (int x = 20; x < 40; ++x)
      EXPECT_LT(std::abs(Lightness(centre.pixel(x, y)) - Lightness(middle)), 60);
}

TEST(ArtDial, SamplePixelIsCalmAndMarksAreDrawn) {
  constexpr double kPi = 3.14159265358979;
  for (int size : {800, 400, 200}) {
    SCOPED_TRACE(size);
    const QImage dial = art::DialPicture(size);
    const QPoint sample(size / 2, 3 * size / 4);
    const QRgb base = dial.pixel(sample);
    EXPECT_TRUE(IsCalmLight(base)) << std::hex << base;
    // The whole neighbourhood has the same colour, so the sample does not
    // depend on a pixel's exact place.
    for (int dy = -4; dy <= 4; ++dy)
      for (int dx = -4; dx <= 4; ++dx) EXPECT_EQ(dial.pixel(sample + QPoint(dx, dy)), base);

    const double c = size / 2.0, k = size / 400.0;
    auto at = [&](double r, double angle) {
      return dial.pixel(static_cast<int>(c + r * k * std::sin(angle)),
                        static_cast<int>(c - r * k * std::cos(angle)));
    };
    for (int h = 0; h < 12; ++h) {
      SCOPED_TRACE(h);
      EXPECT_LT(Lightness(at(170, h * kPi / 6)), 140);          // hour mark
      EXPECT_GT(Lightness(at(170, (h + 0.5) * kPi / 6)), 200);  // between marks
    }
    for (int m : {1, 7, 23, 44, 59}) {
      SCOPED_TRACE(m);
      EXPECT_LT(Lightness(at(182, m * kPi / 30)), 190);  // minute mark
    }
  }
}

TEST(ArtIcon, IsARoundFaceOnAClearGround) {
  const QImage icon = art::ProgramIcon(64);
  ASSERT_TRUE(icon.hasAlphaChannel());
  for (QPoint corner : {QPoint(0, 0), QPoint(63, 0), QPoint(0, 63), QPoint(63, 63)})
    EXPECT_EQ(qAlpha(icon.pixel(corner)), 0);
  EXPECT_EQ(qAlpha(icon.pixel(32, 1)), 255);
  EXPECT_EQ(qAlpha(icon.pixel(32, 32)), 255);
  EXPECT_GT(Lightness(icon.pixel(24, 40)), 200);  // the light face between the hands
}

// The fields of a canonical 44-byte PCM wave header.
struct WaveHeader {
  QByteArray riff, wave, fmt, data;
  std::uint32_t riffSize, fmtSize, rate, byteRate, dataSize;
  std::uint16_t format, channels, blockAlign, bits;
};

WaveHeader ParseHeader(const QByteArray& w) {
  const char* p = w.constData();
  WaveHeader h;
  h.riff = w.mid(0, 4);
  h.riffSize = qFromLittleEndian<std::uint32_t>(p + 4);
  h.wave = w.mid(8, 4);
  h.fmt = w.mid(12, 4);
  h.fmtSize = qFromLittleEndian<std::uint32_t>(p + 16);
  h.format = qFromLittleEndian<std::uint16_t>(p + 20);
  h.channels = qFromLittleEndian<std::uint16_t>(p + 22);
  h.rate = qFromLittleEndian<std::uint32_t>(p + 24);
  h.byteRate = qFromLittleEndian<std::uint32_t>(p + 28);
  h.blockAlign = qFromLittleEndian<std::uint16_t>(p + 32);
  h.bits = qFromLittleEndian<std::uint16_t>(p + 34);
  h.data = w.mid(36, 4);
  h.dataSize = qFromLittleEndian<std::uint32_t>(p + 40);
  return h;
}

TEST(ArtChime, IsACompleteWaveFile) {
  const QByteArray w = art::ChimeWave();
  ASSERT_GE(w.size(), 44);
  const WaveHeader h = ParseHeader(w);
  EXPECT_EQ(h.riff, "RIFF");
  EXPECT_EQ(h.wave, "WAVE");
  EXPECT_EQ(h.fmt, "fmt ");
  EXPECT_EQ(h.data, "data");
  EXPECT_EQ(h.fmtSize, 16u);
  EXPECT_EQ(h.format, 1);  // PCM
  EXPECT_EQ(h.channels, 1);
  EXPECT_EQ(h.bits, 16);
  EXPECT_TRUE(h.rate == 44100 || h.rate == 22050) << h.rate;
  EXPECT_EQ(h.blockAlign, 2);
  EXPECT_EQ(h.byteRate, h.rate * 2);
  EXPECT_EQ(h.riffSize, static_cast<std::uint32_t>(w.size() - 8));
  EXPECT_EQ(h.dataSize, static_cast<std::uint32_t>(w.size() - 44));
  EXPECT_EQ(h.dataSize % 2, 0u);
}

TEST(ArtChime, SoundsLikeATwoToneChimeAndEndsInSilence) {
  const QByteArray w = art::ChimeWave();
  const WaveHeader h = ParseHeader(w);
  std::vector<int> s(h.dataSize / 2);
  for (std::size_t i = 0; i < s.size(); ++i)
    s[i] = qFromLittleEndian<std::int16_t>(w.constData() + 44 + 2 * i);
  const double seconds = static_cast<double>(s.size()) / h.rate;
  EXPECT_GE(seconds, 1.0);
  EXPECT_LE(seconds, 2.0);

  int peak = 0;
  for (int v : s) peak = std::max(peak, std::abs(v));
  EXPECT_LT(peak, 32767);  // no clipping
  EXPECT_NEAR(20 * std::log10(peak / 32768.0), -3.0, 1.0);

  // A soft onset and a tail that dies away to nothing: no click at either end.
  EXPECT_EQ(s.front(), 0);
  for (std::size_t i = 0; i < h.rate / 10000; ++i) EXPECT_LT(std::abs(s[i]), 300) << i;
  const std::size_t tail = h.rate / 100;  // the last 10 ms
  for (std::size_t i = s.size() - tail; i < s.size(); ++i) EXPECT_LT(std::abs(s[i]), 64) << i;
  EXPECT_EQ(s.back(), 0);

  // Two strikes: the loudness falls after the first and rises again with
  // the second.
  auto rms = [&](double from, double to) {
    const auto a = static_cast<std::size_t>(from * h.rate),
               b = static_cast<std::size_t>(to * h.rate);
    double sum = 0;
    for (std::size_t i = a; i < b; ++i) sum += double(s[i]) * s[i];
    return std::sqrt(sum / static_cast<double>(b - a));
  };
  const double first = rms(0.0, 0.1);
  const double second = rms(0.7, 0.8);
  EXPECT_GT(first, 0.1 * 32768);
  bool lull = false;
  for (double t = 0.1; t + 0.05 < 0.7; t += 0.05) {
    if (rms(t, t + 0.05) < 0.75 * first && rms(t, t + 0.05) < 0.75 * second) lull = true;
  }
  EXPECT_TRUE(lull);
}

// The files the generator writes, under the names the program looks for
// beside itself.
struct DefaultFile {
  const char* name;
  int size;  // picture width and height; 0 for the sound
};
const DefaultFile kDefaultFiles[] = {
    {datafile::kPedestal, 90}, {datafile::kCentre, 60}, {datafile::kAlarm, 60},
    {datafile::kDial, 800},    {datafile::kSound, 0},   {kProgramIcon, 256},
    {kProgramIcon2x, 512},
};

void ExpectDefaultFilesIn(const QString& dir) {
  for (const DefaultFile& f : kDefaultFiles) {
    const QString path = dir + QString::fromUtf8(f.name);
    SCOPED_TRACE(path.toStdString());
    ASSERT_TRUE(QFile::exists(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    if (f.size == 0) {
      EXPECT_EQ(bytes, art::ChimeWave());
      continue;
    }
    if (path.endsWith(QStringLiteral(".png"))) {
      // The program icon for desktop entries, with its transparent corners.
      QImage icon;
      ASSERT_TRUE(icon.loadFromData(bytes, "PNG"));
      EXPECT_EQ(icon.size(), QSize(f.size, f.size));
      EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
      EXPECT_EQ(icon.pixel(f.size / 2, f.size / 2),
                art::ProgramIcon(f.size).pixel(f.size / 2, f.size / 2));
      continue;
    }
    EXPECT_EQ(bytes.left(2), "BM");
    EXPECT_EQ(qFromLittleEndian<std::uint16_t>(bytes.constData() + 28), 24);  // bits per pixel
    QImage img;
    ASSERT_TRUE(img.loadFromData(bytes, "BMP"));
    EXPECT_EQ(img.width(), f.size);
    EXPECT_EQ(img.height(), f.size);
    if (f.size == 800) {
      EXPECT_TRUE(IsCalmLight(img.pixel(img.width() / 2, 3 * img.height() / 4)));
    }
  }
}

TEST(ArtDefaultFiles, AreWrittenIntoAFolderAndLoadBack) {
  ScratchDir scratch;
  const QString dir = scratch.File("exe/");  // not there yet: it is created
  ASSERT_TRUE(art::WriteDefaultFiles(dir));
  ExpectDefaultFilesIn(dir);
  // Nothing else is left behind: no temporary files.
  EXPECT_EQ(static_cast<std::size_t>(QDir(dir).entryList(QDir::Files).size()),
            std::size(kDefaultFiles));

  // Writing again over existing files gives the same bytes.
  const QByteArray dialBefore = scratch.Read(QStringLiteral("exe/文字盤Clock#1.bmp"));
  ASSERT_TRUE(art::WriteDefaultFiles(dir));
  EXPECT_EQ(scratch.Read(QStringLiteral("exe/文字盤Clock#1.bmp")), dialBefore);
  EXPECT_EQ(static_cast<std::size_t>(QDir(dir).entryList(QDir::Files).size()),
            std::size(kDefaultFiles));
}

TEST(ArtDefaultFiles, ReportFailureWhenTheFolderCannotBeMade) {
  ScratchDir scratch;
  scratch.Write(QStringLiteral("plain"), "not a folder");
  EXPECT_FALSE(art::WriteDefaultFiles(scratch.File("plain/")));
  EXPECT_FALSE(art::WriteDefaultFiles(scratch.File("plain/below")));
}

TEST(ArtDefaultFiles, LieBesideTheBuiltProgram) { ExpectDefaultFilesIn(BuiltExeDir()); }

}  // namespace
