// SPDX-License-Identifier: GPL-3.0-or-later
// Times as a screen reader's Japanese voice reads them, for the ear only.
#pragma once

#include <string>
#include <string_view>

namespace kronalo {

// The times in a text as a Japanese voice reads them naturally: an elapsed time
// HH:MM'SS"CC as 1時間2分3秒45 (hours and minutes only when there are any), a
// time of day HH:MM:SS as 12時27分52秒, and the prefixes Alarm: and Chime: in
// katakana. Other bytes are left as they are; what is drawn never goes through this.
std::string spokenTimes(std::string_view text);

} // namespace kronalo
