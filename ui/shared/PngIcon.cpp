// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/shared/PngIcon.h"

#include <algorithm>
#include <utility>

#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>

using namespace Qt::Literals::StringLiterals;

namespace kronalo {

namespace {

// Hands the work to a plain pixmap icon that is filled on demand, so the
// disabled look, scaling and choice of size stay Qt's own.
class PngIconEngine final : public QIconEngine {
public:
    PngIconEngine(QString pattern, QList<int> pixels) : m_pattern{std::move(pattern)}, m_pixels{std::move(pixels)}
    {
        // load() relies on ascending order: its binary search needs it, and it takes the last
        // entry as the biggest.
        std::sort(m_pixels.begin(), m_pixels.end());
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal scale = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        // The rectangle is in device-independent pixels, the PNG sizes in device pixels: a
        // 16-pixel icon at ratio 1.5 needs the 24-pixel file.
        load(rect.size() * scale);
        m_loaded.paint(painter, rect, Qt::AlignCenter, mode, state);
    }

    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        // The inner icon knows only the pixmaps added so far, so the fitting one has to be loaded
        // before it can answer.
        load(size);
        return m_loaded.actualSize(size, mode, state);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        load(size);
        // The ratio 1.0 makes the inner icon take size as it is and not scale it up a second time.
        return m_loaded.pixmap(size, 1.0, mode, state);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal) override
    {
        // size is already in device pixels.
        return pixmap(size, mode, state);
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        // Answered from the list alone, so asking for the sizes reads no file.
        for (const int n : m_pixels)
            sizes.append(QSize(n, n));
        return sizes;
    }

    bool isNull() override { return m_pixels.isEmpty(); }
    QString key() const override { return u"KronaloPng"_s; }
    // The copy takes along the pixmaps loaded so far and the list of sizes tried, so it does not
    // read those files again. Later loads stay with the engine that made them.
    QIconEngine* clone() const override { return new PngIconEngine(*this); }

private:
    PngIconEngine(const PngIconEngine&) = default;

    // Reads the smallest PNG at least as big as size, or the biggest there is.
    void load(const QSize& size)
    {
        if (m_pixels.isEmpty())
            return;
        const int wanted = std::max(size.width(), size.height());
        // With 16, 20, 24, 32 and 48, a wanted 22 finds 24, while 64 finds nothing and falls back
        // to 48.
        const auto fit = std::lower_bound(m_pixels.cbegin(), m_pixels.cend(), wanted);
        const int n = fit != m_pixels.cend() ? *fit : m_pixels.last();
        if (m_read.contains(n))
            return;
        // Noted before the read, so a missing or broken file is tried once and not on every
        // repaint.
        m_read.append(n);
        const QImage image = readPng(m_pattern.arg(n));
        if (!image.isNull())
            m_loaded.addPixmap(QPixmap::fromImage(image));
    }

    QString m_pattern;
    QList<int> m_pixels; // ascending
    QList<int> m_read;   // tried already, read or not
    QIcon m_loaded;
};

} // namespace

QImage readPng(const QString& path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    // A failed read gives a null image, which load() leaves out of the icon.
    return reader.read();
}

QIcon pngIcon(const QString& pattern, const QList<int>& pixels)
{
    // QIcon takes ownership of the engine.
    return QIcon(new PngIconEngine(pattern, pixels));
}

QIcon scaledPngIcon(const QString& pattern, int logicalSize)
{
    QList<int> pixels;
    // A logicalSize of 16 gives 16, 20, 24, 32 and 48 pixels.
    for (const qreal scale : kPictureScales)
        pixels.append(qRound(logicalSize * scale));
    return pngIcon(pattern, pixels);
}

} // namespace kronalo
