// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QString>
#include <stdexcept>

// A picture file that cannot be used: missing, not a regular file, not a
// picture, or larger than any picture the program shows.
class PictureLoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The largest picture the program decodes, in pixels. Button and dial
// pictures are a few hundred pixels across; a header claiming more is
// refused before anything is allocated.
constexpr qint64 kMaxPicturePixels = 4096LL * 4096LL;

// Reads a picture file, recognising the format by its content (a PNG named
// .bmp loads as the PNG it is). The size is taken from the header and
// checked before decoding, and the decoded picture's once more (the
// toolkit's allocation limit bounds what a header that lies makes it
// decode). Empty with *why set when the file cannot be used.
QImage ReadPictureFile(const QString& path, QString* why = nullptr);

// The same, throwing PictureLoadError, for handlers whose failure goes to
// the application's error hook.
QImage LoadPictureFile(const QString& path);
