// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's texts are bytes; the windows show them decoded. A text shown from
// bytes gives those same bytes back while it reads as they do, so a path or a
// message in a legacy encoding is not rewritten by merely being shown.
#pragma once

#include <string>
#include <string_view>

#include <QString>

class QLineEdit;
class QListWidgetItem;

namespace kronalo {

QString shownText(std::string_view bytes);

// The bytes of a text that was shown from `original`: the original bytes while
// the text is unchanged, the text encoded once the user has changed it.
std::string keptBytes(const QString& text, std::string_view original);

// A field or a list row showing bytes, and the bytes it stands for now.
void showBytes(QLineEdit& field, std::string_view bytes);
std::string shownBytes(const QLineEdit& field);
void showBytes(QListWidgetItem& row, std::string_view bytes);
std::string shownBytes(const QListWidgetItem& row);

} // namespace kronalo
