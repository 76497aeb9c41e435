// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file's eleven keys in one table: section, name, type and the value
// a missing or unreadable key takes, and below it the state field each key is
// read into and written from. Reading and writing both walk these tables, so a
// key is added or renamed here alone.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "core/Color.h"

namespace kronalo {

class IniDocument;

// One per key, in the order a new file lists them.
enum class SettingId {
    Top,
    Left,
    Mini,
    ChimeWave,
    AlarmWave,
    DataFile,
    CountDown,
    BackColor,
    FontColor,
    AlarmColor,
    ChimeColor
};

// Every text key is a file's path.
enum class SettingType { Integer, Text };

struct SettingKey {
    SettingId id;
    std::string_view section;
    std::string_view name;
    SettingType type;
    // An integer key's default. None: what is in force stays (the window's place
    // and layout). A text key's default is empty.
    std::optional<std::int32_t> defaultValue;
};

// Colours are stored as the signed 32-bit number of their 0x00BBGGRR value.
constexpr std::int32_t storedColor(TColor color)
{
    return static_cast<std::int32_t>(color);
}

inline constexpr std::array<SettingKey, 11> kSettingKeys{{
    {SettingId::Top, "WinPos", "Top", SettingType::Integer, std::nullopt},
    {SettingId::Left, "WinPos", "Left", SettingType::Integer, std::nullopt},
    {SettingId::Mini, "WinPos", "Mini", SettingType::Integer, std::nullopt},
    {SettingId::ChimeWave, "Wave", "Chime", SettingType::Text, std::nullopt},
    {SettingId::AlarmWave, "Wave", "Alarm", SettingType::Text, std::nullopt},
    {SettingId::DataFile, "Data", "File", SettingType::Text, std::nullopt},
    {SettingId::CountDown, "Data", "CountDown", SettingType::Integer, 0},
    {SettingId::BackColor, "Color", "Back", SettingType::Integer, storedColor(clGreen)},
    {SettingId::FontColor, "Color", "Font", SettingType::Integer, storedColor(clBlack)},
    {SettingId::AlarmColor, "Color", "Alarm", SettingType::Integer, storedColor(clRed)},
    {SettingId::ChimeColor, "Color", "Chime", SettingType::Integer, storedColor(clYellow)},
}};

// A value for every key: an integer (none where the key has no default and the
// file has no usable value) or a text.
class SettingValues {
public:
    std::optional<std::int32_t> integer(SettingId id) const { return m_integers[index(id)]; }
    TColor color(SettingId id) const { return static_cast<TColor>(m_integers[index(id)].value_or(0)); }
    const std::string& text(SettingId id) const { return m_texts[index(id)]; }

    void setInteger(SettingId id, std::int32_t value) { m_integers[index(id)] = value; }
    void setColor(SettingId id, TColor value) { setInteger(id, storedColor(value)); }
    void setText(SettingId id, std::string value) { m_texts[index(id)] = std::move(value); }

private:
    static constexpr std::size_t index(SettingId id) { return static_cast<std::size_t>(id); }

    std::array<std::optional<std::int32_t>, kSettingKeys.size()> m_integers{};
    std::array<std::string, kSettingKeys.size()> m_texts{};
};

// Where a key lives while the program runs: a field of the main window's state
// record, which State stands for, so that this header need not know the engine's
// folder. The window's place (Top, Left) has no field: the engine moves the window.
template<class State>
using SettingField = std::variant<bool State::*, std::int32_t State::*, TColor State::*, std::string State::*>;

template<class State>
struct SettingHome {
    SettingId id;
    SettingField<State> field;
};

template<class State>
inline constexpr std::array<SettingHome<State>, 9> kSettingHomes{{
    {SettingId::Mini, &State::MiniMode},
    {SettingId::ChimeWave, &State::ChimeWave},
    {SettingId::AlarmWave, &State::AlarmWave},
    {SettingId::DataFile, &State::DataFile},
    {SettingId::CountDown, &State::CountdownSeconds},
    {SettingId::BackColor, &State::BackColor},
    {SettingId::FontColor, &State::FontColor},
    {SettingId::AlarmColor, &State::AlarmColor},
    {SettingId::ChimeColor, &State::ChimeColor},
}};

// Reads every key into its field; an integer key without a value (no default,
// nothing usable in the file) leaves its field as it is.
template<class State>
void applySettings(const SettingValues& values, State& state)
{
    for (const SettingHome<State>& home : kSettingHomes<State>) {
        std::visit(
            [&](auto field) {
                using Field = decltype(field);
                if constexpr (std::is_same_v<Field, std::string State::*>) {
                    state.*field = values.text(home.id);
                } else {
                    if (const std::optional<std::int32_t> value = values.integer(home.id)) {
                        using Value = std::remove_reference_t<decltype(state.*field)>;
                        if constexpr (std::is_same_v<Value, bool>)
                            state.*field = *value != 0;
                        else
                            state.*field = static_cast<Value>(*value);
                    }
                }
            },
            home.field);
    }
}

// Every key's value from its field; Top and Left are left for the caller.
template<class State>
SettingValues settingsOf(const State& state)
{
    SettingValues values;
    for (const SettingHome<State>& home : kSettingHomes<State>) {
        std::visit(
            [&](auto field) {
                using Field = decltype(field);
                if constexpr (std::is_same_v<Field, std::string State::*>)
                    values.setText(home.id, state.*field);
                else if constexpr (std::is_same_v<Field, bool State::*>)
                    values.setInteger(home.id, state.*field ? 1 : 0);
                else
                    values.setInteger(home.id, static_cast<std::int32_t>(state.*field));
            },
            home.field);
    }
    return values;
}

// Every key's value from the document: a missing text key reads empty; a missing
// integer key, or one whose text breaks the integer rule, takes its default.
SettingValues readSettings(const IniDocument& doc);

// Stores every key into the document, in table order; texts without the blanks
// around them, as they read back.
void writeSettings(IniDocument& doc, const SettingValues& values);

} // namespace kronalo
