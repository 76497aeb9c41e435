// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/timing/MainEngine.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "core/Failure.h"
#include "core/chimes/TimeText.h"
#include "core/io/AtomicFile.h"
#include "core/timing/FormatElapsed.h"
#include "core/timing/WindowReach.h"

namespace kronalo {

namespace {

constexpr double kMsPerDay = 86400000.0;
constexpr long long kDayMs = 86400000;
// A tick comes this long after the moment it waits for, so that the clock it reads has passed it.
constexpr long long kAfterMs = 2;
// Switching layouts moves the window by exactly the difference of the two sizes,
// which keeps its bottom-right corner in place.
constexpr int kLayoutDx = 84;
constexpr int kLayoutDy = 80;

// Where a switch to the given layout moves the window from pos.
WindowPos afterLayoutSwitch(WindowPos pos, bool compact)
{
    const int step = compact ? 1 : -1;
    return {pos.left + step * kLayoutDx, pos.top + step * kLayoutDy};
}

double timeOfDayAfter(double timeOfDay, long long ms)
{
    // Built from whole milliseconds so that a tick at exactly the end compares equal.
    return static_cast<double>(millisecondsOfDay(timeOfDay) + ms) / kMsPerDay;
}

} // namespace

MainEngine::MainEngine(Platform& platform, MainView& view)
    : m_platform(platform)
    , m_view(view)
    , m_compare([this](std::string_view a, std::string_view b) { return m_platform.compareText(a, b); })
{
}

void MainEngine::refreshRegionalSettings()
{
    m_regional = m_platform.regionalSettings();
}

// ---------------------------------------------------------------- start-up

void MainEngine::FormCreate()
{
    refreshRegionalSettings();
    m_state.ChimeEnabled = true;

    m_view.moveWindow(cornerPlace(m_view.windowWidth(), m_view.windowHeight()));

    m_state.ChimeList.clear();
    m_state.AlarmColor = clRed;
    m_state.ChimeColor = clYellow;

    LoadSettings();
    // Temporaries of saves that were killed half-way; a fresh one may be another
    // instance's save still going on.
    io::removeStaleTemporaries(settingsPath());
    io::removeStaleTemporaries(m_state.DataFile);

    // The panel and labels are set up whatever the data file does: a file that
    // cannot be read must not leave a black background to be saved, or a label
    // for an alarm that is off.
    std::exception_ptr loadFailure;
    try {
        LoadChimeList();
    } catch (...) {
        loadFailure = std::current_exception();
    }

    m_state.BackColor = m_state.PanelColor;
    m_state.FlashRestoreColor = m_state.BackColor;

    m_view.setAlarmLabelVisible(m_state.AlarmArmed);
    m_view.setChimeLabelVisible(m_state.ChimeEnabled);

    if (loadFailure)
        std::rethrow_exception(loadFailure);
    SortChimeList();
    m_timeZoneChanges = m_platform.timeZoneChanges();
    SelectNextChime();
}

void MainEngine::FormActivate()
{
    m_platform.setTopmost(WindowId::Main);
    if (m_state.RunMinimized) {
        m_view.setCaption(std::string()); // the next tick writes the clock again
        m_shownCaption.clear();
    }
}

bool MainEngine::FormCloseQuery()
{
    SaveSettings();
    SaveChimeList(); // a failure here keeps the window open and timing running
    StopTiming();
    return true;
}

// ---------------------------------------------------------------- elapsed time

void MainEngine::StartTiming()
{
    m_view.setStartCaption("Stop");
    m_state.Running = true;
    m_view.setResetEnabled(false);
    m_state.StartTick = m_platform.tickCount();
    // The taskbar text follows at once, not at the next tick: a start from a
    // shortcut or the command line shows in the taskbar without waiting, and a
    // minimised window never reads "Kronalo" while the clock runs.
    showApplicationTitle("KRN:" + FormatElapsed(m_state.ElapsedMs));
    m_platform.setTopmost(WindowId::Main);
    if (m_state.RunMinimized)
        m_platform.minimizeApplication();
}

void MainEngine::StopTiming()
{
    // The value of the last tick, not a fresh reading: the display already shows it.
    m_state.AccumulatedMs = m_state.ElapsedMs;
    m_state.Running = false;
    m_state.TimeOver = false;
    m_view.setStartCaption("Start");
    showApplicationTitle(kAppTitle);
    m_view.setResetEnabled(true);
}

void MainEngine::btn_StartClick()
{
    if (m_state.Running) {
        StopTiming();
        return;
    }
    m_state.CountdownLeft = m_state.CountdownSeconds;
    if (m_state.CountdownLeft <= 0) {
        StartTiming();
        return;
    }
    m_state.CountdownStartTick = m_platform.tickCount();
    m_view.showCountdown();
}

void MainEngine::btn_ResetClick()
{
    m_state.ElapsedMs = 0;
    m_state.AccumulatedMs = 0;
    m_view.setElapsedText(FormatElapsed(0));
    showPanelColor(m_state.BackColor);
    m_state.AlarmArmed = m_view.alarmBoxChecked();
}

// The window runs this when the desktop restores it from minimised; the alarm's
// forced stop runs it itself, inside its tick.
void MainEngine::AppRestore()
{
    if (m_state.Running && m_state.RunMinimized)
        StopTiming();
}

// ---------------------------------------------------------------- heartbeat

// The platform keeps the title for its message boxes; the window shows it to the desktop.
void MainEngine::showApplicationTitle(const std::string& title)
{
    m_platform.setApplicationTitle(title);
    m_view.setApplicationTitle(title);
}

std::string MainEngine::captionNow()
{
    std::string caption("Kronalo[");
    caption += formatTimeOfDay(m_platform.timeOfDay(), m_regional);
    caption += ']';
    return caption;
}

void MainEngine::Timer1Timer()
{
    m_lastTickAt = m_platform.tickCount();
    m_ticked = true;
    followTimeZone();
    // The window is told only of a change: nine ticks in ten leave the caption as it is.
    if (std::string caption = captionNow(); caption != m_shownCaption) {
        m_view.setCaption(caption);
        m_shownCaption = std::move(caption);
    }

    if (m_state.Running) {
        m_state.ElapsedMs = m_platform.tickCount() + m_state.AccumulatedMs - m_state.StartTick;
        char text[16];
        const std::size_t length = formatElapsedTo(m_state.ElapsedMs, text);
        const std::string elapsed(text, length);
        m_view.setElapsedText(elapsed);
        showApplicationTitle("KRN:" + elapsed);
    } else {
        countdownDuty();
    }

    if (m_state.NextChimeIndex >= 0 && m_state.ChimeEnabled && m_platform.timeOfDay() > m_state.NextChimeTime)
        ChimeDuty();
    if (m_state.Flashing && flashExpired(m_platform.timeOfDay()))
        flashExpiryDuty();
    if (m_state.AlarmArmed && m_state.ElapsedMs > m_state.AlarmMs)
        alarmDuty();
}

std::uint32_t MainEngine::nextTickDelay()
{
    const long long now = millisecondsOfDay(m_platform.timeOfDay());
    // The caption's next second; while the display or the countdown counts, its next tenth.
    const bool counting = m_state.Running || m_state.CountdownLeft > 0 || m_view.countdownVisible();
    const long long step = counting ? kHeartbeatMs : 1000;
    long long wait = step - now % step + kAfterMs;
    bool due = captionNow() != m_shownCaption;
    // A duty whose moment is the time of day lastNotDue and before it (it runs once the clock is later).
    const auto waitForTimeOfDay = [&](long long lastNotDue) {
        if (now > lastNotDue)
            due = true;
        else
            wait = std::min(wait, lastNotDue - now + kAfterMs);
    };
    if (m_state.NextChimeIndex >= 0 && m_state.ChimeEnabled)
        waitForTimeOfDay(std::llround(m_state.NextChimeTime * kMsPerDay));
    if (m_state.Flashing) {
        long long end = std::llround(m_state.FlashEndTime * kMsPerDay);
        if (end >= kDayMs && now < std::llround(m_state.FlashStartTime * kMsPerDay))
            end -= kDayMs; // begun before midnight, and the day has rolled over
        waitForTimeOfDay(end);
    }
    if (m_state.AlarmArmed) {
        if (m_state.ElapsedMs > m_state.AlarmMs) {
            due = true;
        } else if (m_state.Running) {
            const std::uint32_t elapsed = m_platform.tickCount() + m_state.AccumulatedMs - m_state.StartTick;
            if (elapsed > m_state.AlarmMs)
                due = true;
            else
                wait = std::min<long long>(wait, m_state.AlarmMs - elapsed + kAfterMs);
        }
    }
    if (due) {
        // Not before the heartbeat's interval since the last tick: one chime per tick.
        const std::uint32_t sinceTick = m_platform.tickCount() - m_lastTickAt;
        wait = std::min<long long>(wait, !m_ticked || sinceTick >= kHeartbeatMs ? 0 : kHeartbeatMs - sinceTick);
    }
    return static_cast<std::uint32_t>(wait);
}

void MainEngine::countdownDuty()
{
    if (m_state.CountdownLeft <= 0) {
        if (m_view.countdownVisible()) {
            m_view.hideCountdown();
            StartTiming();
        }
        return;
    }
    // The label shows the value of the previous tick, so "0" is never shown.
    m_view.setCountdownLabel(std::to_string(m_state.CountdownLeft));
    const std::uint32_t passed = m_platform.tickCount() - m_state.CountdownStartTick;
    const long long left = static_cast<long long>(m_state.CountdownSeconds) - static_cast<long long>(passed / 1000u);
    m_state.CountdownLeft = static_cast<std::int32_t>(static_cast<std::uint32_t>(left));
    m_platform.setTopmost(WindowId::Main);
}

void MainEngine::ChimeDuty()
{
    // The flash ends one second after the scheduled time, not after now.
    m_state.FlashRestoreColor = m_state.PanelColor;
    showPanelColor(m_state.ChimeColor);
    m_state.FlashEndTime = timeOfDayAfter(m_state.NextChimeTime, 1000);
    m_state.FlashStartTime = m_state.NextChimeTime;
    m_state.Flashing = true;

    if (m_state.ChimeWave.empty())
        m_platform.beep(BeepKind::Ok);
    else
        m_platform.playSound(m_state.ChimeWave, false);

    ++m_state.NextChimeIndex;
    showNextChime(true);
}

void MainEngine::showNextChime(bool afterLast)
{
    const auto& list = m_state.ChimeList;
    if (m_state.NextChimeIndex >= 0 && static_cast<std::size_t>(m_state.NextChimeIndex) < list.size()) {
        const std::string timeText = TimeTextAt(list, static_cast<std::size_t>(m_state.NextChimeIndex));
        m_state.NextChimeTime = ParseTimeText(timeText, m_regional);
        m_view.setChimeLabelCaption("Chime:" + formatTimeOfDay(m_state.NextChimeTime, m_regional));
        const auto message = m_messages.find(list, timeText);
        m_view.setChimeLabelHint(message ? *message : MessageFor(list, timeText, m_compare));
        return;
    }
    m_state.NextChimeIndex = -1;
    m_view.setChimeLabelCaption("Chime:No");
    if (afterLast)
        m_view.setChimeLabelHint("チャイムは設定されていません");
}

bool MainEngine::flashExpired(double now) const
{
    double end = m_state.FlashEndTime;
    // A flash begun just before midnight ends at a time of day of one or more; once
    // the day has rolled over, compare against the same moment of the new day.
    if (end >= 1.0 && now < m_state.FlashStartTime)
        end -= 1.0;
    return now > end;
}

void MainEngine::flashExpiryDuty()
{
    showPanelColor(m_state.FlashRestoreColor);
    m_state.Flashing = false;
}

void MainEngine::alarmDuty()
{
    showPanelColor(m_state.AlarmColor);
    showApplicationTitle(kTimeOverTitle);
    if (m_state.AlarmWave.empty())
        m_platform.beep(BeepKind::Question);
    m_state.AlarmArmed = false;
    m_state.TimeOver = m_state.Running; // a forced stop clears it again
    if (m_view.forceStopBoxChecked()) {
        // To the front of the stacking, not of the keyboard: the user may be
        // typing the practice text in another program, and keys taken from it
        // would press OK or Start and lose the very result the alarm stops for.
        if (m_platform.restoreApplication())
            AppRestore(); // the restore event runs at once, inside this tick
        StopTiming();
        m_platform.setTopmost(WindowId::Notice);
        m_view.showNotice();
        m_platform.flashWindow(WindowId::Notice, true);
        // Looped from the moment it shows, not from its activation, which may never come.
        m_platform.playSound(m_state.AlarmWave, true);
    }
}

// ---------------------------------------------------------------- flash

void MainEngine::showPanelColor(TColor color)
{
    m_state.PanelColor = color;
    m_view.setPanelColor(color);
}

void MainEngine::showFontColor(TColor color)
{
    m_state.FontColor = color;
    m_view.setElapsedFontColor(color);
    m_view.setLabelFontColor(color);
}

void MainEngine::BeginFlash(TColor color, int seconds, int milliseconds)
{
    m_state.FlashRestoreColor = m_state.PanelColor;
    showPanelColor(color);
    const double now = m_platform.timeOfDay();
    m_state.FlashEndTime = timeOfDayAfter(now, seconds * 1000LL + milliseconds);
    m_state.FlashStartTime = now;
    m_state.Flashing = true;
}

void MainEngine::BitBtn1Click()
{
    BeginFlash(clAqua, 1, 0);
}

// ---------------------------------------------------------------- layouts

void MainEngine::ApplyLayout()
{
    m_view.showLayout(m_state.MiniMode);
    m_view.moveWindow(afterLayoutSwitch(m_view.windowPos(), m_state.MiniMode));
}

void MainEngine::BitBtn3Click()
{
    m_state.MiniMode = !m_state.MiniMode;
    ApplyLayout();
}

// ---------------------------------------------------------------- start-up place

WindowPos MainEngine::cornerPlace(int outerWidth, int outerHeight) const
{
    const ScreenSize screen = m_platform.screenSize();
    return {screen.left + screen.width - outerWidth, screen.top + screen.height - outerHeight};
}

void MainEngine::placeAsStored(const StoredPlace& stored, WindowPos pos)
{
    pos.top = stored.top.value_or(pos.top);
    m_view.moveWindow(pos);
    pos.left = stored.left.value_or(pos.left);
    m_view.moveWindow(pos);
    // A position saved for other screens would otherwise leave the window where
    // it cannot be grabbed, and be saved back as it is at the close.
    const WindowPos reachable =
        reachablePosition(pos, m_view.windowWidth(), m_view.windowHeight(), m_platform.screens());
    if (reachable.left != pos.left || reachable.top != pos.top)
        m_view.moveWindow(reachable);
}

void MainEngine::outerSizeKnown()
{
    // The steps FormCreate took, without laying the window out again (a layout
    // shows its labels) or reading the file again. The corner was taken in the
    // normal layout, larger than the compact one by exactly the layout step.
    const int grow = m_state.MiniMode ? 1 : 0;
    WindowPos pos = cornerPlace(m_view.windowWidth() + grow * kLayoutDx, m_view.windowHeight() + grow * kLayoutDy);
    if (!m_storedPlace) {
        m_view.moveWindow(pos);
        return;
    }
    placeAsStored(*m_storedPlace, afterLayoutSwitch(pos, m_state.MiniMode));
}

// ---------------------------------------------------------------- settings file

SettingsFile& MainEngine::settingsFile()
{
    if (!m_settingsFile) {
        m_settingsFile.emplace(chooseSettingsLocation(m_platform.executablePath(), systemPathProbe(),
                                                      m_platform.environmentVariable("XDG_CONFIG_HOME"),
                                                      m_platform.environmentVariable("HOME")),
                               [this](std::string_view bytes) { return m_platform.textAsShown(bytes); });
    }
    return *m_settingsFile;
}

const SettingsLocation& MainEngine::settingsLocation()
{
    return settingsFile().location();
}

std::string MainEngine::settingsPath()
{
    return settingsLocation().settingsPath;
}

std::string MainEngine::defaultDataFilePath()
{
    return settingsLocation().defaultDataFile;
}

void MainEngine::LoadSettings()
{
    const std::optional<SettingValues> values = settingsFile().load();
    if (!values)
        return;
    applySettings(*values, m_state);

    // The layout first: it moves the window, and a stored position then overrides that.
    ApplyLayout();
    m_storedPlace = StoredPlace{values->integer(SettingId::Top), values->integer(SettingId::Left)};
    placeAsStored(*m_storedPlace, m_view.windowPos());

    // The stored background is what the panel shows; the start-up takes it from there.
    showPanelColor(m_state.BackColor);
    showFontColor(m_state.FontColor);
    m_state.CountdownLeft = m_state.CountdownSeconds;
}

void MainEngine::SaveSettings()
{
    SettingValues values = settingsOf(m_state);
    const WindowPos pos = m_view.windowPos();
    values.setInteger(SettingId::Top, pos.top);
    values.setInteger(SettingId::Left, pos.left);
    settingsFile().save(values);
}

// ---------------------------------------------------------------- chimes

std::string MainEngine::dataFilePath()
{
    return m_state.DataFile.empty() ? defaultDataFilePath() : m_state.DataFile;
}

void MainEngine::LoadChimeList()
{
    m_chimeFile.load(m_state.DataFile, m_state.ChimeList);
}

void MainEngine::SaveChimeList()
{
    m_chimeFile.save(dataFilePath(), m_state.ChimeList);
}

void MainEngine::SortChimeList()
{
    // The platform may sort a long list faster than by one collation per comparison.
    if (m_state.ChimeList.size() < 2 || !m_platform.sortTexts(m_state.ChimeList))
        kronalo::SortChimeList(m_state.ChimeList, m_compare);
}

// A new zone moves the time of day at a stroke: chosen again as at start-up, the
// next chime is the first one still ahead in the new zone, rather than every
// entry the jump passed ringing one per tick, or none until the old time comes.
void MainEngine::followTimeZone()
{
    const std::uint32_t changes = m_platform.timeZoneChanges();
    if (changes == m_timeZoneChanges)
        return;
    m_timeZoneChanges = changes;
    chooseNextChimeAgain();
}

// Forgets the next chime and chooses it as a start-up does.
void MainEngine::chooseNextChimeAgain()
{
    m_state.NextChimeIndex = 0;
    m_state.NextChimeTime = 0.0;
    SelectNextChime();
}

void MainEngine::SelectNextChime()
{
    const auto& list = m_state.ChimeList;
    m_messages.rebuild(list);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const double at = ParseTimeText(TimeTextAt(list, i), m_regional);
        if (m_platform.timeOfDay() > at)
            m_state.NextChimeIndex = static_cast<std::int32_t>(i + 1);
    }
    showNextChime(false);
}

// ---------------------------------------------------------------- settings dialog

void MainEngine::confirmSettings(const DialogValues& values)
{
    // Only other entries make an edit; another order alone is chosen from anew.
    const bool listReordered = values.chimeList != m_state.ChimeList;
    const bool listEdited = listReordered && !sameEntries(values.chimeList, m_state.ChimeList);
    const std::string previousDataFile = dataFilePath();
    // The dialog's OK hands over its list before the apply step runs.
    m_state.ChimeList = values.chimeList;

    m_state.AlarmArmed = values.alarmChecked;
    m_state.AlarmMs = values.alarmDuration;
    m_view.setAlarmLabelCaption("Alarm:" + FormatElapsed(m_state.AlarmMs));
    m_state.ChimeEnabled = values.chimeChecked;
    m_state.RunMinimized = values.runMinimizedChecked;
    m_state.ChimeWave = values.chimeWave;
    m_state.AlarmWave = values.alarmWave;
    m_state.DataFile = values.dataFile;
    m_state.CountdownSeconds = values.countdownSeconds;
    m_state.CountdownLeft = values.countdownSeconds;

    // A changed list's next chime is chosen again, as at start-up: an entry added
    // ahead of now rings at its time, and one added before the next chime does not
    // make that one ring twice. An entry that is no time is reported once the rest
    // is applied; the heartbeat then goes on from it as after a start-up.
    std::exception_ptr selectFailure;
    if (listReordered) {
        try {
            chooseNextChimeAgain();
        } catch (...) {
            selectFailure = std::current_exception();
        }
    }

    // A data file that cannot be read or written ends the apply step here. When
    // another file's entries are taken instead, the next chime is chosen from
    // them, and a failure in choosing from the dialog's list no longer counts.
    if (writeBackChimeList(previousDataFile, listEdited))
        selectFailure = nullptr;

    showPanelColor(values.backColor);
    showFontColor(values.fontColor);
    m_state.BackColor = m_state.PanelColor;
    m_state.FlashRestoreColor = m_state.BackColor; // a running flash ends on the new background
    m_state.AlarmColor = values.alarmColor;
    m_state.ChimeColor = values.chimeColor;

    if (selectFailure)
        std::rethrow_exception(selectFailure);
}

bool MainEngine::writeBackChimeList(const std::string& previousDataFile, bool listEdited)
{
    const std::string path = dataFilePath();
    if (m_chimeFile.refused(path)) {
        // The edits cannot go where the user meant them to, and must not replace
        // entries never read: say so. An unchanged list has nothing to save.
        if (listEdited)
            throw Failure(kCannotCreateMessage, path);
        return false;
    }
    if (!io::isExistingFile(path)) {
        // Edits made where no data file is yet (a first run) are kept in a new one.
        if (listEdited) {
            if (path == defaultDataFilePath())
                makeSettingsFolder(settingsLocation());
            m_chimeFile.create(path, m_state.ChimeList);
        }
        return false;
    }
    const bool otherFile = path != previousDataFile && !io::isSameFile(path, previousDataFile);
    if (!otherFile) {
        if (m_chimeFile.changed(m_state.ChimeList))
            m_chimeFile.sync(path, m_state.ChimeList);
        return false;
    }
    // Read before asking: a file that is no chime list is neither offered for
    // replacement nor taken as one.
    ChimeList held = m_chimeFile.read(path);
    if (m_view.askYesNo(kOverwriteQuestion, path)) {
        m_chimeFile.replace(path, held, m_state.ChimeList);
        return false;
    }
    // Kept, and taken as the chime list as a start-up would take it.
    m_state.ChimeList = std::move(held);
    m_chimeFile.markSynced(m_state.ChimeList);
    SortChimeList();
    chooseNextChimeAgain();
    return true;
}

void MainEngine::updateLabelVisibility()
{
    m_view.setAlarmLabelVisible(m_state.AlarmArmed);
    m_view.setChimeLabelVisible(m_state.ChimeEnabled);
}

// ---------------------------------------------------------------- time-over notice

void MainEngine::noticeActivate()
{
    m_platform.setTopmost(WindowId::Notice);
    m_platform.playSound(m_state.AlarmWave, true);
}

void MainEngine::noticeOk()
{
    m_platform.stopSound();
}

NoticeBlink NoticeEvents::nextNoticeBlink(TColor labelFontColor)
{
    if (labelFontColor == clBlack)
        return {clYellow, clRed, true};
    return {clBlack, clBtnFace, false};
}

NoticeBlink NoticeEvents::noticeBlinkAfter(std::uint64_t halves)
{
    if (halves == 0)
        return {clWindowText, clBtnFace, false};
    return nextNoticeBlink(halves % 2 == 0 ? clBlack : clWindowText);
}

} // namespace kronalo
