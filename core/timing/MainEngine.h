// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's rules: elapsed time, the heartbeat and its duties (countdown,
// chime, flash, alarm), the layouts, the chime list and the settings dialog's
// apply step. The settings file and the data file are read and written by units
// of their own, which the engine asks. The windows call these handlers and show
// what the engine tells them through MainView; the engine reads ticks and the
// time of day only through Platform.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/chimes/ChimeFileSync.h"
#include "core/settings/SettingsFile.h"
#include "core/settings/SettingsLocation.h"
#include "core/timing/AppNames.h"
#include "core/timing/MainState.h"
#include "core/timing/MainView.h"
#include "platform/Platform.h"

namespace kronalo {

inline constexpr const char* kTimeOverTitle = "Kronalo[時間超過]";
// The heartbeat's interval while something counts: the display, the countdown.
inline constexpr std::uint32_t kHeartbeatMs = 100;
inline constexpr const char* kOverwriteQuestion = "ファイル %s は既に存在します。上書きしますか？";

// What the settings dialog hands over when it is confirmed with OK.
struct DialogValues {
    bool alarmChecked = false;         // CheckBox1
    std::uint32_t alarmDuration = 0;   // ms, from SpinEdit1..3, wrapped to 32 bits as AlarmMs is
    bool chimeChecked = true;          // CHK_Chime
    bool runMinimizedChecked = false;  // CheckBox3
    std::string chimeWave;             // ED_Chime
    std::string alarmWave;             // ED_Alarm
    std::string dataFile;              // ed_DataFile
    std::int32_t countdownSeconds = 0; // SE_CountDown
    TColor backColor = 0;              // swatch Panel1
    TColor fontColor = 0;              // swatch Panel2
    TColor chimeColor = 0;             // swatch Panel3
    TColor alarmColor = 0;             // swatch Panel4
    ChimeList chimeList;               // ListBox1's items in its order
};

// The time-over notice's blink: the colours of one half of it.
struct NoticeBlink {
    TColor fontColor;
    TColor backColor;
    bool flash;
};

// What the time-over notice tells the engine; all the notice knows of it.
class NoticeEvents {
public:
    virtual void noticeActivate() = 0; // made topmost, the alarm sound looped from its start
    virtual void noticeOk() = 0;       // sound stopped (the caller hides the notice)
    static NoticeBlink nextNoticeBlink(TColor labelFontColor);
    // The blink runs free from the notice's creation, one half every kNoticeBlinkMs:
    // the colours it shows after that many halves (none yet: the window-text colour).
    static NoticeBlink noticeBlinkAfter(std::uint64_t halves);
    static constexpr std::uint32_t kNoticeBlinkMs = 500;

protected:
    ~NoticeEvents() = default;
};

class MainEngine final : public NoticeEvents {
public:
    MainEngine(Platform& platform, MainView& view);

    MainState& state() { return m_state; }
    const MainState& state() const { return m_state; }

    // Start-up and shutdown of the main window.
    void FormCreate();
    void FormActivate();
    // The window's outer size has changed since FormCreate placed it (its frame
    // is known only once the window manager has answered): the window is placed
    // again as FormCreate and the settings file placed it. Before the first showing.
    void outerSizeKnown();
    // Saves and stops; true when the window may close. Throws Failure when the
    // chime list cannot be written back (the window then stays open).
    bool FormCloseQuery();

    // Elapsed-time engine.
    void StartTiming();
    void StopTiming();
    void btn_StartClick();
    void btn_ResetClick();
    void AppRestore();

    // One heartbeat tick.
    void Timer1Timer();
    // How long the heartbeat may sleep from now, in ms: until the next thing that
    // can change on screen or ring (the caption's next second, the display's next
    // tenth while timing or counting down, a chime's second, a flash's end, the
    // alarm's moment). Asked after every tick and every handler; something already
    // due waits for the heartbeat's interval since the last tick, so that chimes a
    // suspended machine missed still ring one per tick.
    std::uint32_t nextTickDelay();

    // Panel flash and backlight.
    void BeginFlash(TColor color, int seconds, int milliseconds);
    void BitBtn1Click();

    // Layouts.
    void ApplyLayout();
    void BitBtn3Click();

    // Settings file: the values the file gives go to their fields of the state
    // (SettingKeys.h) and the window's place; SettingsFile reads and writes the file.
    void LoadSettings();
    void SaveSettings();
    std::string settingsPath();
    std::string defaultDataFilePath();
    // Where the settings live, worked out from the program's path and the
    // environment the first time it is asked for (while the window is created).
    const SettingsLocation& settingsLocation();

    // Chime list and scheduler. ChimeFileSync keeps the data file in step: a file
    // that this run could not read, or that is no chime list, is never written
    // by it, and the list is written back only when this run changed it and the
    // file holds other entries.
    void LoadChimeList();
    void SaveChimeList();
    void SortChimeList();
    void SelectNextChime();
    // Where the list is written: the data file, or beside the settings when none is named.
    std::string dataFilePath();

    // The settings dialog: OK replaces the chime list and runs the apply step;
    // after OK and Cancel alike the label visibilities follow the flags. Another
    // data file that exists is replaced only when the user says so; otherwise its
    // entries become the chime list. A changed list is written even where no
    // data file is yet, and its next chime is chosen again as at start-up.
    void confirmSettings(const DialogValues& values);
    void updateLabelVisibility();

    // The time-over notice.
    void noticeActivate() override;
    void noticeOk() override;

    // Regional settings are read at start and again when the desktop changes them.
    void refreshRegionalSettings();
    const RegionalSettings& regional() const { return m_regional; }

private:
    // The window's place as the settings file stores it; either may be missing.
    struct StoredPlace {
        std::optional<int> top;
        std::optional<int> left;
    };
    // The outer top-left that puts a window of this outer size in the screen's bottom-right corner.
    WindowPos cornerPlace(int outerWidth, int outerHeight) const;
    // Moves the window from pos to the stored place, and where it can be reached.
    void placeAsStored(const StoredPlace& stored, WindowPos pos);
    SettingsFile& settingsFile();
    // Panel1's colour, and the text colour of L_SWT and the two labels: kept in the state and shown.
    void showPanelColor(TColor color);
    void showFontColor(TColor color);
    void countdownDuty();
    void ChimeDuty();
    void flashExpiryDuty();
    void alarmDuty();
    bool flashExpired(double now) const;
    void showNextChime(bool afterLast);
    void followTimeZone();
    std::string captionNow();
    void showApplicationTitle(const std::string& title);
    void chooseNextChimeAgain();
    bool writeBackChimeList(const std::string& previousDataFile, bool listEdited);

    Platform& m_platform;
    MainView& m_view;
    MainState m_state;
    RegionalSettings m_regional;
    TextCompare m_compare;
    std::string m_shownCaption;     // the caption as last written, so a tick writes only a change
    std::uint32_t m_lastTickAt = 0; // tick count of the last heartbeat tick
    bool m_ticked = false;
    // Made with the settings' place, the first time it is asked for.
    std::optional<SettingsFile> m_settingsFile;
    std::optional<StoredPlace> m_storedPlace; // set when the settings file was read
    ChimeFileSync m_chimeFile;                // what this run knows of the data file
    MessageIndex m_messages;                  // the list's messages by time text, for the chime label
    std::uint32_t m_timeZoneChanges = 0;      // the platform's count when the next chime was chosen
};

} // namespace kronalo
