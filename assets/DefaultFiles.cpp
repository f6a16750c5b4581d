// SPDX-License-Identifier: GPL-3.0-or-later
#include "DefaultFiles.h"

#include <QDir>
#include <QImage>
#include <QSaveFile>

#include "Art.h"
#include "Chime.h"

namespace art {
namespace {

// The pictures are drawn at twice the size they are shown at by default
// (the button 45 pixels across, the dial of a clock of radius 200), so they
// stay crisp when the button is made larger and on screens with two device
// pixels to a logical one.
constexpr int kPedestalSize = 90;
constexpr int kCentreSize = 60;
constexpr int kDialSize = 800;
// The icon that desktop entries show, and the same at twice the size for
// screens with two device pixels to a logical one.
constexpr int kIconSize = 256;
constexpr int kIconSize2x = 512;

bool WriteBytes(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (file.write(bytes) != bytes.size()) return false;
  return file.commit();
}

// Saved as 24-bit bitmaps: the image has no alpha channel.
bool WriteBitmap(const QString& path, const QImage& image) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (!image.convertToFormat(QImage::Format_RGB32).save(&file, "BMP")) return false;
  return file.commit();
}

bool WritePng(const QString& path, const QImage& image) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (!image.save(&file, "PNG")) return false;
  return file.commit();
}

}  // namespace

bool WriteDefaultFiles(const QString& dir) {
  QDir target(dir);
  if (!target.mkpath(QStringLiteral("."))) return false;
  bool ok = true;
  ok &= WriteBitmap(target.filePath(QStringLiteral("ボタンSoucer.bmp")), Pedestal(kPedestalSize));
  ok &=
      WriteBitmap(target.filePath(QStringLiteral("ボタンsozai#2.bmp")), ButtonCentre(kCentreSize));
  ok &= WriteBitmap(target.filePath(QStringLiteral("ボタンAlarm.bmp")), AlarmCentre(kCentreSize));
  ok &= WriteBitmap(target.filePath(QStringLiteral("文字盤Clock#1.bmp")), DialPicture(kDialSize));
  ok &= WriteBytes(target.filePath(QStringLiteral("1#Alarm.wav")), ChimeWave());
  ok &= WritePng(target.filePath(QStringLiteral("tickwell.png")), ProgramIcon(kIconSize));
  ok &= WritePng(target.filePath(QStringLiteral("tickwell@2x.png")), ProgramIcon(kIconSize2x));
  return ok;
}

}  // namespace art
