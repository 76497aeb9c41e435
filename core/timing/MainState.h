// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's state record: everything the timekeeping and chime rules
// share. Only the engine changes it; windows read it to show it.
#pragma once

#include <cstdint>
#include <string>

#include "core/Color.h"
#include "core/chimes/ChimeList.h"

namespace kronalo {

struct MainState {
    std::uint32_t StartTick = 0;          // tick count when timing last started
    std::uint32_t ElapsedMs = 0;          // elapsed ms as last computed
    std::uint32_t AccumulatedMs = 0;      // elapsed ms frozen at the last stop
    std::uint32_t CountdownStartTick = 0; // tick count when the countdown began
    std::uint32_t AlarmMs = 0;            // alarm duration
    double FlashEndTime = 0;              // time of day at which the flash ends
    double NextChimeTime = 0;             // time of day of the next chime
    std::int32_t NextChimeIndex = 0;      // -1: no further chime
    bool MiniMode = false;                // compact layout
    bool Flashing = false;
    bool Running = false;
    bool AlarmArmed = false;
    bool ChimeEnabled = false;
    bool RunMinimized = false;
    kronalo::ChimeList ChimeList; // the chime entries, one "hh:mm:ss=message" each
    std::string ChimeWave;
    std::string AlarmWave;
    std::string DataFile;
    std::int32_t CountdownLeft = 0;
    std::int32_t CountdownSeconds = 0;
    TColor BackColor = 0;
    TColor PanelColor = clGreen; // the colour Panel1 shows now: the background, a flash or the warning
    TColor FontColor = clBlack;  // the elapsed text's colour, which the alarm and chime labels share
    TColor FlashRestoreColor = 0;
    TColor AlarmColor = 0;
    TColor ChimeColor = 0;

    // When the current flash began, as a time of day. Lets a flash that ends after
    // midnight still end its set time later.
    double FlashStartTime = 0;
    // The alarm fired while timing runs on; cleared when timing stops.
    bool TimeOver = false;
};

} // namespace kronalo
