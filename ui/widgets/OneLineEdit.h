// SPDX-License-Identifier: GPL-3.0-or-later
// A one-line text field holds one line: its text ends up as one line of a data
// or settings file, and QLineEdit keeps line breaks in its text while it only
// hides them on screen.
#pragma once

class QLineEdit;
class QWidget;

namespace kronalo {

// Line breaks and NULs become spaces however the text comes in: typed, pasted,
// dropped, from an input method or set by the program. A CR LF pair is one
// line break and becomes one space. The field also loses QLineEdit's default
// limit of 32767 characters, which would cut a longer text as it is edited.
// It also keeps a cancelled pre-edit out, as keepCancelledPreeditOut does.
void keepOnOneLine(QLineEdit& field);

// Qt 6.4's IBus input context keeps its own copy of a pre-edit after the input
// method takes it back (Escape), and commits that copy into the field as soon
// as the focus moves, so text the user cancelled ends up in the field and the
// file. When a field sees a shown pre-edit go away without a commit, it resets
// the input context, which forgets the copy. A pre-edit that is committed
// (Return, a conversion, the focus moving on) arrives with its commit, so
// nothing the user kept is lost, and a Qt that forgets the copy itself finds
// nothing to reset. Other input contexts (Fcitx 5) do not keep a copy and are
// left alone.
void keepCancelledPreeditOut(QWidget& field);

} // namespace kronalo
