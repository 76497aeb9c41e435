// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings/SettingsFile.h"

#include <exception>
#include <utility>

#include "core/io/AtomicFile.h"
#include "core/settings/IniFile.h"

namespace kronalo {

SettingsFile::SettingsFile(SettingsLocation location, Decoder decode)
    : m_location(std::move(location))
    , m_decode(std::move(decode))
{
}

std::string SettingsFile::openableName(const std::string& stored) const
{
    if (!m_decode)
        return stored;
    // Shown as it stands (valid UTF-8), or a file of that very name: opened as it is.
    std::string shown = m_decode(stored);
    if (shown == stored || io::isExistingFile(stored) || !io::isExistingFile(shown))
        return stored;
    return shown;
}

std::optional<SettingValues> SettingsFile::load()
{
    const std::string& path = m_location.settingsPath;
    if (!io::isExistingFile(path))
        return std::nullopt;
    // One read of the file serves all eleven keys.
    SettingValues values = readSettings(IniDocument::parse(io::readWholeFile(path).value_or(std::string())));
    for (std::size_t i = 0; i < kSettingKeys.size(); ++i) {
        const SettingKey& key = kSettingKeys[i];
        if (key.type != SettingType::Text)
            continue;
        const std::string stored = values.text(key.id);
        std::string given = openableName(stored);
        if (key.id == SettingId::DataFile && given.empty())
            given = m_location.defaultDataFile;
        values.setText(key.id, given);
        m_loaded[i] = LoadedText{std::move(given), stored};
    }
    return values;
}

void SettingsFile::save(const SettingValues& values)
{
    const std::string& path = m_location.settingsPath;
    const bool exists = io::isExistingFile(path);
    std::string bytes;
    if (exists) {
        auto read = io::readWholeFile(path);
        if (!read)
            return; // a file we cannot read is never replaced by one without its other lines
        bytes = std::move(*read);
    }
    SettingValues stored = values;
    for (std::size_t i = 0; i < kSettingKeys.size(); ++i) {
        const SettingId id = kSettingKeys[i].id;
        if (m_loaded[i] && values.text(id) == m_loaded[i]->given)
            stored.setText(id, m_loaded[i]->stored);
    }
    IniDocument doc = IniDocument::parse(bytes);
    writeSettings(doc, stored);
    // Without a place of its own (no home folder) nothing is written, not even
    // where root's rights would let it, such as beside an installed program.
    // A file rewritten with its own bytes would only look changed to backup and
    // sync tools.
    if (!m_location.writable || (exists && doc.serialize() == bytes))
        return;
    try {
        makeSettingsFolder(m_location);
        IniFile(path).store(doc);
    } catch (const std::exception&) {
        // A settings file that cannot be written is given up silently; closing goes on.
    }
}

} // namespace kronalo
