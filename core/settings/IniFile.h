// SPDX-License-Identifier: GPL-3.0-or-later
// An INI file accessor with private-profile semantics: names match regardless of
// letter case, blanks around names and values are dropped, a stored value
// replaces the old one in place, a missing key goes at the end of its section and
// a missing section at the end of the file, and every other line is left byte for
// byte as it was. Values are bytes, read back whole however long (a path may be
// as long as the system allows).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kronalo {

// The file's lines in memory, for reading and for changing several keys at once.
class IniDocument {
public:
    // Splits bytes into lines (CR LF, LF or CR end a line).
    static IniDocument parse(std::string_view bytes);

    // The value of the first matching key in the first matching section, without
    // the blanks around it. False (value untouched) when there is no such key.
    bool find(std::string_view section, std::string_view key, std::string& value) const;
    // Replaces the value in place (a line whose value reads back the same is
    // left as it is), or adds the key after the last key of its section, or adds
    // the section at the end. A call that isStorable refuses changes nothing.
    void set(std::string_view section, std::string_view key, std::string_view value);

    // False when the names or the value would not survive a write and a read: a
    // line break, an empty key, blanks around a name or value, "=" in the key or
    // "]" in the section name.
    static bool isStorable(std::string_view section, std::string_view key, std::string_view value);

    // The bytes to write back: unchanged lines as read, line ends as read; new
    // lines end with CR LF, or with LF in a file that uses LF only.
    std::string serialize() const;

private:
    std::string newLineEnd() const;

    struct Line {
        std::string text;
        std::string end; // the line end as read ("" for a last line without one)
    };
    std::vector<Line> m_lines;
};

// The value without the blanks around it, as a read gives it back.
std::string_view trimmedValue(std::string_view value);

// A settings file on disk: read whole into a document, and replaced whole by one.
class IniFile {
public:
    explicit IniFile(std::string path);

    const std::string& path() const { return m_path; }

    // Reads the document (empty when the file is missing or unreadable).
    IniDocument load() const;
    // Replaces the file atomically with the document; throws Failure naming the file.
    void store(const IniDocument& doc);

private:
    std::string m_path;
};

} // namespace kronalo
