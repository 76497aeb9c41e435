// SPDX-License-Identifier: GPL-3.0-or-later
// The operating-system services the program calls itself. Core code reaches the
// world only through this interface, so tests can replace every service.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kronalo {

/** The user's regional time settings, as the locale gives them. All texts UTF-8. */
struct RegionalSettings {
    bool hourLeadingZero = false;       // "09:05:07" rather than "9:05:07"
    std::string timeSeparator = ":";    // one character
    std::string decimalSeparator = "."; // one character
    bool twelveHour = false;            // 12-hour clock with designators
    std::string amDesignator = "AM";    // morning designator (may be empty)
    std::string pmDesignator = "PM";    // afternoon designator (may be empty)
    bool designatorBeforeTime = false;  // "午後 5:30:00" rather than "5:30:00 PM"
};

/** The windows the platform can act on; each UI window registers itself. */
enum class WindowId {
    Main,
    CountDown,
    Notice,
};

enum class BeepKind {
    Ok,       // the default beep (chimes without a sound file, refused keys)
    Question, // the alarm's beep
};

enum class HelpCommand {
    Context,  // open a topic by its context number
    Contents, // open the contents
};

// A screen: its full size, and where its top-left corner lies on the desktop
// (not at 0,0 when another screen is left of or above it).
struct ScreenSize {
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
};

/**
 * Abstract operating-system services. No caller reads a result except where a
 * method returns one; none of them may block the heartbeat.
 */
class Platform {
public:
    virtual ~Platform() = default;

    /** @return milliseconds since boot (suspend included), wrapping at 2^32. */
    virtual std::uint32_t tickCount() = 0;
    /** @return the local time of day as a fraction of a day, millisecond resolution. */
    virtual double timeOfDay() = 0;
    /**
     * @return how many times the local time zone has changed since start-up (the
     * system's zone was replaced or TZ changed), so that a time of day that jumps
     * for that reason can be told from one that runs on. A platform whose zone
     * never changes keeps it at 0. timeOfDay() reads in the zone as it stood at
     * the last call of this, so a reading always agrees with the count before it.
     */
    virtual std::uint32_t timeZoneChanges() { return 0; }
    /** @return the full size and the place of the primary screen in pixels. */
    virtual ScreenSize screenSize() = 0;
    /**
     * @return every screen of the desktop in the pixels window positions use,
     * the primary first. A platform that knows of one screen has only it.
     */
    virtual std::vector<ScreenSize> screens() { return {screenSize()}; }

    /**
     * Keep the window above others without moving, resizing or activating it:
     * a layer, asked for once, never a stacking request. Calls again cost nothing.
     */
    virtual void setTopmost(WindowId window) = 0;
    /** Minimise the whole application (the main window). */
    virtual void minimizeApplication() = 0;
    /**
     * Restore a minimised application, without taking the keyboard from the
     * program the user is typing in.
     * @return true when it was minimised, so the caller runs the restore event.
     */
    virtual bool restoreApplication() = 0;
    /** Bring the application to the foreground with the keyboard: for a user's own request. */
    virtual void bringToFront() = 0;
    /** Ask the desktop for attention on the window (true) or withdraw it (false). */
    virtual void flashWindow(WindowId window, bool on) = 0;

    /** The taskbar text: shown where a desktop shows a minimised program. */
    virtual void setApplicationTitle(const std::string& title) = 0;
    virtual std::string applicationTitle() const = 0;

    /** A short sound of our own; never waits. */
    virtual void beep(BeepKind kind) = 0;
    /**
     * Play a WAV file once or looped, replacing any sound playing; returns at once.
     * A file that cannot be played plays nothing. An empty name plays the default
     * beep once, or loops the question beep.
     */
    virtual void playSound(const std::string& file, bool loop) = 0;
    /** Stop whatever sound is playing. */
    virtual void stopSound() = 0;

    /** Open the help viewer on the help file at a topic or at its contents. */
    virtual void showHelp(const std::string& helpFile, HelpCommand command, int data) = 0;

    /** @return the regional settings in force (re-read when the desktop changes them). */
    virtual RegionalSettings regionalSettings() = 0;
    /** Case-insensitive comparison under the user's locale: <0, 0 or >0. */
    virtual int compareText(std::string_view a, std::string_view b) = 0;
    /**
     * Sorts the texts stably in compareText's order, when the platform can do it
     * faster than one compareText per comparison (a long chime list);
     * @return false when it left them for the caller to sort.
     */
    virtual bool sortTexts(std::vector<std::string>& texts)
    {
        (void)texts;
        return false;
    }

    /**
     * @return the bytes as the windows show them, as UTF-8: valid UTF-8 as it is,
     * anything else read as Shift-JIS (CP932), as files from older systems hold it.
     * A platform that shows bytes as they are gives them back unchanged.
     */
    virtual std::string textAsShown(std::string_view bytes) { return std::string(bytes); }

    /** @return the full path of the executable as it was when the program started. */
    virtual std::string executablePath() = 0;
    /** @return the value of an environment variable, or "" when it is unset. */
    virtual std::string environmentVariable(const std::string& name) = 0;
};

} // namespace kronalo
