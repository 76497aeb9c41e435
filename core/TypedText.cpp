// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/TypedText.h"

namespace kronalo {

// Walks the bytes once, turning each three-byte full-width form into one ASCII byte and copying
// anything else byte by byte, so a cut-off sequence passes through unchanged.
std::string narrowWidth(std::string_view text)
{
    std::string narrow;
    narrow.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (i + 3 <= text.size()) {
            const auto a = static_cast<unsigned char>(text[i]);
            const auto b = static_cast<unsigned char>(text[i + 1]);
            const auto c = static_cast<unsigned char>(text[i + 2]);
            // U+FF01..U+FF5E is EF BC 81..EF BD 9E; each lies 0xFEE0 above its ASCII form.
            if (a == 0xEF && (b == 0xBC || b == 0xBD) && c >= 0x80 && c <= 0xBF) {
                // For １, EF BC 91, this gives 0xFF00 + 0 + 0x11 = 0xFF11; less 0xFEE0 that is
                // 0x31, '1'.
                const unsigned codePoint = 0xFF00u + ((b - 0xBCu) << 6) + (c - 0x80u);
                // The lead bytes also admit U+FF00 and U+FF5F to U+FF7F, half-width katakana among
                // them, which must stay as typed.
                if (codePoint >= 0xFF01 && codePoint <= 0xFF5E) {
                    narrow += static_cast<char>(codePoint - 0xFEE0u);
                    i += 3;
                    continue;
                }
            }
            if (a == 0xE3 && b == 0x80 && c == 0x80) {
                narrow += ' ';
                i += 3;
                continue;
            }
        }
        narrow += text[i];
        ++i;
    }
    return narrow;
}

} // namespace kronalo
