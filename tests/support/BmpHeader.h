// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QtGlobal>

// The 54-byte header of a BMP file claiming width x height pixels of 24 bits,
// followed by 16 bytes of pixels: what a picture check must refuse by its
// header alone when the size is too large to decode.
inline QByteArray BmpHeader(quint32 width, quint32 height) {
  QByteArray b(54 + 16, '\0');
  auto put = [&b](int off, quint32 v, int bytes) {
    for (int i = 0; i < bytes; ++i) b[off + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  b[0] = 'B';
  b[1] = 'M';
  put(2, static_cast<quint32>(b.size()), 4);  // file size
  put(10, 54, 4);                             // where the pixels start
  put(14, 40, 4);                             // info header size
  put(18, width, 4);
  put(22, height, 4);
  put(26, 1, 2);   // planes
  put(28, 24, 2);  // bits per pixel
  return b;
}
