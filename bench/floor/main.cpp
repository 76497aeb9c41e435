// SPDX-License-Identifier: GPL-3.0-or-later
// A window with one label; every 100 ms the label shows the elapsed time and the
// title the time of day, as kronalo's heartbeat does. What this costs is the
// floor against which kronalo's own cost is judged.
#include <QApplication>
#include <QElapsedTimer>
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
