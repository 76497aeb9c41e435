// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings/SettingKeys.h"

#include "core/settings/IniFile.h"
#include "core/settings/IntegerRule.h"

namespace kronalo {

SettingValues readSettings(const IniDocument& doc)
{
    SettingValues values;
    for (const SettingKey& key : kSettingKeys) {
        std::string text;
        const bool found = doc.find(key.section, key.name, text);
        if (key.type == SettingType::Text) {
            values.setText(key.id, std::move(text));
            continue;
        }
        const std::optional<std::int32_t> stored = found ? parseIntegerText(text) : std::nullopt;
        if (const std::optional<std::int32_t> value = stored ? stored : key.defaultValue)
            values.setInteger(key.id, *value);
    }
    return values;
}

void writeSettings(IniDocument& doc, const SettingValues& values)
{
    for (const SettingKey& key : kSettingKeys) {
        // A text is stored as it will read back, without blanks around it: a path
        // typed with a stray blank is still stored.
        if (key.type == SettingType::Text)
            doc.set(key.section, key.name, trimmedValue(values.text(key.id)));
        else
            doc.set(key.section, key.name, std::to_string(values.integer(key.id).value_or(0)));
    }
}

} // namespace kronalo
