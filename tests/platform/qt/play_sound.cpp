// SPDX-License-Identifier: GPL-3.0-or-later
// Plays one sound through the platform and exits when it is done: a hand tool
// for checking real output. Usage: play_sound FILE|"" [SECONDS-LOOPED]
#include <QApplication>
#include <QTimer>

#include "platform/qt/LinuxPlatform.h"
#include "platform/qt/SoundPlayer.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    kronalo::LinuxPlatform platform(nullptr, kronalo::makeSoundPlayer);
    const int loopSeconds = argc > 2 ? QByteArray(argv[2]).toInt() : 0;
    platform.playSound(argv[1], loopSeconds > 0);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        kronalo::SoundOutput& player = platform.sound();
        if (!player.isDecoding() && !player.isPlaying())
            app.quit();
    });
    if (loopSeconds > 0)
        QTimer::singleShot(loopSeconds * 1000, &app, [&] { platform.stopSound(); });
    poll.start(50);
    return app.exec();
}
