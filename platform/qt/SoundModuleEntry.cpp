// SPDX-License-Identifier: GPL-3.0-or-later
// The one symbol kronalo-sound-<version>.so gives the program.
#include "platform/qt/SoundPlayer.h"

extern "C" __attribute__((visibility("default"))) kronalo::SoundOutput* kronalo_make_sound_output()
{
    return kronalo::makeSoundPlayer().release();
}
