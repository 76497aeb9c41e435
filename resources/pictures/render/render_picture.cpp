// SPDX-License-Identifier: GPL-3.0-or-later
// render_picture IN.svg SIZE OUT.png: draws IN.svg as a SIZE x SIZE picture.
#include <cstdio>

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>

int main(int argc, char* argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s IN.svg SIZE OUT.png\n", argv[0]);
        return 2;
    }
    // No display is needed to draw into an image.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const QString in = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[3]);
    bool ok = false;
    const int size = QByteArray(argv[2]).toInt(&ok);
    if (!ok || size <= 0) {
        std::fprintf(stderr, "bad size: %s\n", argv[2]);
        return 2;
    }

    // The icon engine is what drew the SVG on the buttons: same size, same pixels.
    const QImage image = QIcon(in).pixmap(QSize(size, size), 1.0).toImage();
    if (image.size() != QSize(size, size)) {
        std::fprintf(stderr, "cannot draw %s\n", argv[1]);
        return 1;
    }
    if (!image.convertToFormat(QImage::Format_ARGB32).save(out, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
