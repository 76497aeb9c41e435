// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/cli/Help.h"

#include <cctype>
#include <initializer_list>
#include <string_view>

#include "core/cli/CommandLine.h"

namespace kronalo {

namespace {

// The language part of a locale or a LANGUAGE entry: "ja" of "ja_JP.UTF-8@x".
std::string_view languageOf(std::string_view locale)
{
    // With none of these characters find_first_of gives npos, and substr then returns the whole
    // text: "en" stays "en".
    return locale.substr(0, locale.find_first_of("_.@"));
}

// The character set a locale names ("UTF-8" of "ja_JP.UTF-8"), empty when none.
std::string_view codesetOf(std::string_view locale)
{
    const auto dot = locale.find('.');
    if (dot == std::string_view::npos)
        return {};
    const std::string_view rest = locale.substr(dot + 1);
    return rest.substr(0, rest.find('@'));
}

// Case and dashes are ignored, so "UTF-8" and "utf8" both pass. The cast is needed because
// std::tolower is undefined for negative char values.
bool isUtf8(std::string_view codeset)
{
    std::string name;
    for (const char c : codeset) {
        if (c != '-')
            name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return name == "utf8";
}

// A variable set to an empty string counts as unset. The view points into what the callback
// returned, which must stay valid while the view is used.
std::string_view firstSet(const std::function<const char*(const char*)>& variable,
                          std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        if (const char* value = variable(name); value != nullptr && *value != '\0')
            return value;
    }
    return {};
}

// usageText() holds the same help in English, so a changed option has to be edited in both.
constexpr std::string_view kJapaneseHelp =
    "使い方: kronalo [--start-stop] [--reset] [--backlight]\n"
    "        kronalo -h | --help | --version\n"
    "\n"
    "Kronalo を起動します。このデスクトップのセッションで既に動いていれば、\n"
    "そのウィンドウを手前に出します。\n"
    "\n"
    "  --start-stop  動いている Kronalo の「Start」/「Stop」を押します\n"
    "                （動いていなければ起動してから押します）\n"
    "  --reset       「Reset」を押します\n"
    "  --backlight   バックライトのボタン（Light）を押します\n"
    "  -h, --help    このヘルプを表示して終了します\n"
    "  --version     バージョンを表示して終了します\n"
    "\n"
    "デスクトップのキーボード設定で 'kronalo --start-stop' をショートカットキーに\n"
    "割り当てておくと、入力中のウィンドウを離れずに計測を開始・停止できます。\n"
    "-platform や -display など、Qt のオプションも使えます。\n";

} // namespace

HelpLanguage helpLanguage(const std::function<const char*(const char*)>& variable)
{
    const std::string_view messages = firstSet(variable, {"LC_ALL", "LC_MESSAGES", "LANG"});
    // Returns before LANGUAGE is looked at. Only the bare names match; "C.UTF-8" goes on.
    if (messages.empty() || messages == "C" || messages == "POSIX")
        return HelpLanguage::English;
    // The character set comes from LC_CTYPE, not LC_MESSAGES: Japanese messages with
    // LC_CTYPE=ja_JP.eucJP still give English.
    const std::string_view characters = firstSet(variable, {"LC_ALL", "LC_CTYPE", "LANG"});
    if (const std::string_view codeset = codesetOf(characters); !codeset.empty() && !isUtf8(codeset))
        return HelpLanguage::English;

    // The first entry of LANGUAGE that the program has a text in.
    std::string_view list = firstSet(variable, {"LANGUAGE"});
    // Entries in other languages are passed over: "de:ja:en" gives Japanese.
    while (!list.empty()) {
        const auto colon = list.find(':');
        const std::string_view language = languageOf(list.substr(0, colon));
        if (language == "ja")
            return HelpLanguage::Japanese;
        if (language == "en")
            return HelpLanguage::English;
        // After the last entry the list becomes empty, which ends the loop.
        list = colon == std::string_view::npos ? std::string_view{} : list.substr(colon + 1);
    }
    // Reached when LANGUAGE is unset or names neither language.
    return languageOf(messages) == "ja" ? HelpLanguage::Japanese : HelpLanguage::English;
}

std::string helpText(HelpLanguage language)
{
    return language == HelpLanguage::Japanese ? std::string(kJapaneseHelp) : usageText();
}

} // namespace kronalo
