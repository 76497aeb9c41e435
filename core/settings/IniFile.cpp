// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings/IniFile.h"

#include "core/Failure.h"
#include "core/io/AtomicFile.h"

namespace kronalo {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    }
    return true;
}

// The name of a section header line, or false when the line is none.
bool sectionName(std::string_view line, std::string_view& name)
{
    const auto text = trimmed(line);
    if (text.size() < 2 || text.front() != '[')
        return false;
    const auto close = text.find(']');
    if (close == std::string_view::npos)
        return false;
    name = trimmed(text.substr(1, close - 1));
    return true;
}

bool isComment(std::string_view line)
{
    const auto text = trimmed(line);
    return !text.empty() && (text.front() == ';' || text.front() == '#');
}

// The key of a "key=value" line and where its value starts, or false.
bool keyOf(std::string_view line, std::string_view& key, std::size_t& valueAt)
{
    if (isComment(line))
        return false;
    const auto eq = line.find('=');
    if (eq == std::string_view::npos)
        return false;
    key = trimmed(line.substr(0, eq));
    valueAt = eq + 1;
    return !key.empty();
}

bool hasLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

} // namespace

std::string_view trimmedValue(std::string_view value)
{
    return trimmed(value);
}

IniDocument IniDocument::parse(std::string_view bytes)
{
    IniDocument doc;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const auto end = bytes.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            doc.m_lines.push_back({std::string(bytes.substr(start)), std::string()});
            break;
        }
        const std::size_t endLength = (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n') ? 2 : 1;
        doc.m_lines.push_back(
            {std::string(bytes.substr(start, end - start)), std::string(bytes.substr(end, endLength))});
        start = end + endLength;
    }
    return doc;
}

bool IniDocument::find(std::string_view section, std::string_view key, std::string& value) const
{
    bool inSection = false;
    bool seenSection = false;
    for (const Line& line : m_lines) {
        std::string_view name;
        if (sectionName(line.text, name)) {
            // Only the first section of that name counts.
            if (seenSection)
                return false;
            inSection = sameName(name, section);
            seenSection = inSection;
            continue;
        }
        std::string_view lineKey;
        std::size_t valueAt = 0;
        if (inSection && keyOf(line.text, lineKey, valueAt) && sameName(lineKey, key)) {
            // Blanks around a value are no part of it, as around a key.
            value = trimmed(std::string_view(line.text).substr(valueAt));
            return true;
        }
    }
    return false;
}

std::string IniDocument::newLineEnd() const
{
    // A file written with LF only stays that way; anything else gets CR LF.
    bool anyEnd = false;
    for (const Line& line : m_lines) {
        if (line.end.empty())
            continue;
        if (line.end != "\n")
            return "\r\n";
        anyEnd = true;
    }
    return anyEnd ? "\n" : "\r\n";
}

void IniDocument::set(std::string_view section, std::string_view key, std::string_view value)
{
    // A line break would split the entry into lines of its own; such a value is not stored.
    if (!isStorable(section, key, value))
        return;
    const std::string newEnd = newLineEnd();
    auto insertLine = [&](std::size_t at, std::string text) {
        if (at > 0 && m_lines[at - 1].end.empty())
            m_lines[at - 1].end = newEnd;
        m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(at), Line{std::move(text), newEnd});
    };

    std::size_t sectionLine = m_lines.size();
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        std::string_view name;
        if (sectionName(m_lines[i].text, name) && sameName(name, section)) {
            sectionLine = i;
            break;
        }
    }
    if (sectionLine == m_lines.size()) {
        insertLine(m_lines.size(), "[" + std::string(section) + "]");
        insertLine(m_lines.size(), std::string(key) + "=" + std::string(value));
        return;
    }

    std::size_t lastKeyLine = sectionLine;
    for (std::size_t i = sectionLine + 1; i < m_lines.size(); ++i) {
        std::string_view name;
        if (sectionName(m_lines[i].text, name))
            break;
        std::string_view lineKey;
        std::size_t valueAt = 0;
        if (!keyOf(m_lines[i].text, lineKey, valueAt))
            continue;
        if (sameName(lineKey, key)) {
            // A value that reads back the same keeps its line, blanks and all.
            if (trimmed(std::string_view(m_lines[i].text).substr(valueAt)) != value)
                m_lines[i].text.replace(valueAt, std::string::npos, value);
            return;
        }
        lastKeyLine = i;
    }
    insertLine(lastKeyLine + 1, std::string(key) + "=" + std::string(value));
}

bool IniDocument::isStorable(std::string_view section, std::string_view key, std::string_view value)
{
    // Only what reads back as it was written: the reader trims names and values,
    // takes ";" and "#" lines for comments and a line opening with "[" for a section.
    auto trimmed = [](std::string_view name) {
        return !name.empty() && !isBlank(name.front()) && !isBlank(name.back());
    };
    return !hasLineBreak(section) && !hasLineBreak(key) && !hasLineBreak(value) && trimmed(key)
           && (value.empty() || trimmed(value)) && (section.empty() || trimmed(section))
           && key.find('=') == std::string_view::npos && key.front() != ';' && key.front() != '#' && key.front() != '['
           && section.find(']') == std::string_view::npos;
}

std::string IniDocument::serialize() const
{
    std::string bytes;
    for (const Line& line : m_lines) {
        bytes += line.text;
        bytes += line.end;
    }
    return bytes;
}

IniFile::IniFile(std::string path) : m_path(std::move(path)) {}

IniDocument IniFile::load() const
{
    // Only a regular file is read: a folder or a pipe of that name reads as no file.
    if (!io::isExistingFile(m_path))
        return {};
    return IniDocument::parse(io::readWholeFile(m_path).value_or(std::string()));
}

void IniFile::store(const IniDocument& doc)
{
    switch (io::replaceFileAtomically(m_path, doc.serialize())) {
    case io::ReplaceError::None:
        return;
    case io::ReplaceError::CannotCreate:
        throw Failure(formatMessage("ファイル %s を作成できません", m_path));
    case io::ReplaceError::WriteFailed:
        throw Failure(formatMessage("ファイル %s への書き込みエラー", m_path));
    }
}

} // namespace kronalo
