// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file on disk: read once at start, written back at the close. It
// knows the keys, not the program: it gives a value for every key and takes
// them back, and the engine decides what they mean.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/settings/SettingKeys.h"
#include "core/settings/SettingsLocation.h"

namespace kronalo {

class SettingsFile {
public:
    // The bytes of a text as the windows show them, as UTF-8 (Platform::textAsShown).
    using Decoder = std::function<std::string(std::string_view bytes)>;

    SettingsFile(SettingsLocation location, Decoder decode);

    const SettingsLocation& location() const { return m_location; }

    // Every key's value, or nothing when there is no settings file. An empty data
    // file becomes the default one. A path that names no file as its bytes stand
    // but names one as the windows show it (Shift-JIS from an older system) is
    // given by the name the windows show, so the file opened is the file shown.
    std::optional<SettingValues> load();

    // Stores the values and keeps every other line of the file. A text that is
    // still what load gave is written as the file held it, so a path keeps its
    // bytes and an empty data file stays empty (the default then follows a
    // portable copy to another folder). Nothing is written when the bytes would
    // not change, when the file cannot be read (its other lines would be lost),
    // or where the settings have no place; a failed write is given up silently.
    void save(const SettingValues& values);

private:
    std::string openableName(const std::string& stored) const;

    struct LoadedText {
        std::string given;  // what load gave
        std::string stored; // what the file held
    };

    SettingsLocation m_location;
    Decoder m_decode;
    std::array<std::optional<LoadedText>, kSettingKeys.size()> m_loaded;
};

} // namespace kronalo
