// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QImage>
#include <QList>
#include <QString>

namespace kronalo {

// The screen scales our pictures are drawn for.
inline constexpr qreal kPictureScales[]{1.0, 1.25, 1.5, 2.0, 3.0};

// Reads a PNG as a PNG. Any other way of loading an image by name first offers
// it to every image-format plugin, which maps them all (JPEG, GIF, ICO, SVG and
// their libraries) into the process for good.
QImage readPng(const QString& path);

// An icon of the PNGs pattern.arg(n) for each n in pixels. Each is read, as
// above, only when a size it serves is first asked for; Qt's own file icons
// would read and probe every one at once.
QIcon pngIcon(const QString& pattern, const QList<int>& pixels);

// The same for a picture shown at logicalSize and drawn for every scale of
// kPictureScales: Qt asks for round(logicalSize x scale) pixels, which is then
// there as it is.
QIcon scaledPngIcon(const QString& pattern, int logicalSize);

} // namespace kronalo
