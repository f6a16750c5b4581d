// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>

// The program's own default pictures, drawn in code.
namespace art {

QImage Pedestal(int size = 45);      // the round pedestal ring of the button
QImage ButtonCentre(int size = 30);  // the glossy round centre of the button
QImage AlarmCentre(int size = 30);   // the centre shown while an alarm blinks
QImage DialPicture(int size = 400);  // a dial picture with marks

// The clock window's sprites, 32 x 32 with alpha as mask (size x size for
// screens with more device pixels, the same drawing scaled):
QImage StarSprite(int size = 32);      // 0: smiling five-pointed star, orange, blue outline
QImage BlueBallSprite(int size = 32);  // 1: glossy blue ball, about 19 px, centred
QImage RedBallSprite(int size = 32);   // 2: the same ball in red

QImage ProgramIcon(int size = 64);

}  // namespace art
