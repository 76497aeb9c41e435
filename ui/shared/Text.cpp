// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/shared/Text.h"

#include <QByteArray>
#include <QLineEdit>
#include <QListWidgetItem>

#include "platform/qt/TextCodec.h"

namespace kronalo {

namespace {

// Where a field keeps the bytes it was given, and a row the bytes of its entry.
constexpr const char* kBytesProperty = "kronaloBytes";
constexpr int kRowBytesRole = Qt::UserRole;

QByteArray asBytes(std::string_view bytes)
{
    return {bytes.data(), static_cast<qsizetype>(bytes.size())};
}

std::string_view viewOf(const QByteArray& bytes)
{
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

} // namespace

QString shownText(std::string_view bytes)
{
    return decodeText(bytes);
}

std::string keptBytes(const QString& text, std::string_view original)
{
    if (text == decodeText(original))
        return std::string(original);
    return encodeText(text);
}

void showBytes(QLineEdit& field, std::string_view bytes)
{
    field.setProperty(kBytesProperty, asBytes(bytes));
    field.setText(decodeText(bytes));
}

std::string shownBytes(const QLineEdit& field)
{
    return keptBytes(field.text(), viewOf(field.property(kBytesProperty).toByteArray()));
}

void showBytes(QListWidgetItem& row, std::string_view bytes)
{
    row.setData(kRowBytesRole, asBytes(bytes));
    row.setText(decodeText(bytes));
}

std::string shownBytes(const QListWidgetItem& row)
{
    // A row is never edited in place: its bytes are those it was given.
    return row.data(kRowBytesRole).toByteArray().toStdString();
}

} // namespace kronalo
