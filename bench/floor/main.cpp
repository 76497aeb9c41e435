// SPDX-License-Identifier: GPL-3.0-or-later
// A window with one label; every 100 ms the label shows the elapsed time and the
// title the time of day, as kronalo's heartbeat does. What this costs is the
// floor against which kronalo's own cost is judged. With BASELINE_JA set, it
// draws in the faces kronalo's main window reads (the digits in IPAMincho bold
// italic, a line in IPAPGothic, one in IPAGothic), so memory compares like for
// like.
#include <cstdlib>

#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QLabel>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);

    QWidget window;
    window.setWindowTitle(u"Floor"_s);
    auto* label = new QLabel(u"00:00'00\"00"_s, &window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(label);
    if (std::getenv("BASELINE_JA")) {
        auto face = [](const QString& family, int pixels) {
            QFont font(family);
            font.setPixelSize(pixels);
            return font;
        };
        QFont digits = face(u"IPAMincho"_s, 29);
        digits.setBold(true);
        digits.setItalic(true);
        label->setFont(digits);
        auto* first = new QLabel(u"次のチャイムは　各種設定　アラームを使用する"_s, &window);
        first->setFont(face(u"IPAPGothic"_s, 12));
        layout->addWidget(first);
        auto* second = new QLabel(u"Chime:No　データファイル　警告　時報"_s, &window);
        second->setFont(face(u"IPAGothic"_s, 13));
        layout->addWidget(second);
    }
    window.resize(214, 174);

    QElapsedTimer elapsed;
    elapsed.start();
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &window, [&] {
        const qint64 ms = elapsed.elapsed();
        label->setText(QString::asprintf("%02lld:%02lld'%02lld\"%02lld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                                         ms % 1000 / 10));
        window.setWindowTitle(u"Floor["_s + QTime::currentTime().toString(u"H:mm:ss"_s) + u']');
    });
    timer.start(100);

    window.show();
    return app.exec();
}
