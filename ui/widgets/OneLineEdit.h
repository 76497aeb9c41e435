// SPDX-License-Identifier: GPL-3.0-or-later
// A one-line text field holds one line: its text ends up as one line of a data
// or settings file, and QLineEdit keeps line breaks in its text while it only
// hides them on screen.
#pragma once

class QLineEdit;

namespace kronalo {

// Line breaks and NULs become spaces however the text comes in: typed, pasted,
// dropped, from an input method or set by the program. A CR LF pair is one
// line break and becomes one space. The field also loses QLineEdit's default
// limit of 32767 characters, which would cut a longer text as it is edited.
void keepOnOneLine(QLineEdit& field);

} // namespace kronalo
