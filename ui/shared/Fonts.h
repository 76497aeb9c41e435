// SPDX-License-Identifier: GPL-3.0-or-later
// The fonts the windows were designed with, mapped to installed stand-ins of the
// same metrics, and sized in pixels (character height at 96 dpi).
#pragma once

#include <QFont>
#include <QString>

namespace kronalo {

inline const QString kFontPGothic = QStringLiteral("ＭＳ Ｐゴシック");
inline const QString kFontGothic = QStringLiteral("ＭＳ ゴシック");
inline const QString kFontMincho = QStringLiteral("ＭＳ 明朝");
inline const QString kFontTimes = QStringLiteral("Times New Roman");

// The installed family for a design font name; other names pass unchanged.
QString mapFontFamily(const QString& designName);

QFont makeFont(const QString& designName, int pixelSize, bool bold = false, bool italic = false);

// Every window's base font: "ＭＳ Ｐゴシック", 12 pixels.
QFont baseFont();

} // namespace kronalo
