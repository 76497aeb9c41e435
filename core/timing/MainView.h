// SPDX-License-Identifier: GPL-3.0-or-later
// What the engine asks of the windows. The Qt main window implements it and
// forwards the parts that concern the countdown window, the time-over notice and
// the settings dialog's two check boxes. All texts are bytes: the program's own
// texts are UTF-8; chime messages are shown decoded from UTF-8 or, failing that,
// from Shift-JIS.
#pragma once

#include <string>

#include "core/Color.h"

namespace kronalo {

struct WindowPos {
    int left = 0;
    int top = 0;
};

class MainView {
public:
    virtual ~MainView() = default;

    // The main window's caption.
    virtual void setCaption(const std::string& text) = 0;
    // The application title as the desktop shows the program: the window's icon
    // name, and its title while it is minimised.
    virtual void setApplicationTitle(const std::string& text) = 0;

    // L_SWT: the elapsed text and its font colour (the configured text colour).
    virtual void setElapsedText(const std::string& text) = 0;
    virtual void setElapsedFontColor(TColor color) = 0;
    // L_AlarmTime and L_Chime share one font colour.
    virtual void setLabelFontColor(TColor color) = 0;

    // Panel1's colour. The engine keeps what it shows in MainState::PanelColor.
    virtual void setPanelColor(TColor color) = 0;

    // btn_Start's caption and btn_Reset's enabled state.
    virtual void setStartCaption(const std::string& text) = 0;
    virtual void setResetEnabled(bool enabled) = 0;

    // L_AlarmTime and L_Chime.
    virtual void setAlarmLabelCaption(const std::string& text) = 0;
    virtual void setAlarmLabelVisible(bool visible) = 0;
    virtual void setChimeLabelCaption(const std::string& text) = 0;
    virtual void setChimeLabelHint(const std::string& text) = 0;
    virtual void setChimeLabelVisible(bool visible) = 0;

    // The main window's outer (frame included) position and size, screen pixels.
    virtual WindowPos windowPos() const = 0;
    virtual void moveWindow(WindowPos pos) = 0;
    virtual int windowWidth() const = 0;
    virtual int windowHeight() const = 0;
    // Lays out the controls and client area of one layout (compact or normal).
    // The engine moves the window itself.
    virtual void showLayout(bool compact) = 0;

    // F_CountDown. Shown with the keyboard only when the program has it (Start
    // clicked); from a shortcut it leaves the keyboard where the user types.
    virtual void showCountdown() = 0;
    virtual void hideCountdown() = 0;
    virtual bool countdownVisible() const = 0;
    virtual void setCountdownLabel(const std::string& text) = 0;

    // F_Mes: show it above the other windows without taking the keyboard; one
    // already open stays as it is.
    virtual void showNotice() = 0;

    // The standard question box, captioned with the application title: the text
    // with its "%s" standing for the argument (a path, shown decoded as paths
    // are). True for はい, false for いいえ.
    virtual bool askYesNo(const std::string& text, const std::string& argument) = 0;

    // The settings dialog's CheckBox1 (use the alarm) and CheckBox2 (force stop).
    virtual bool alarmBoxChecked() const = 0;
    virtual bool forceStopBoxChecked() const = 0;
};

} // namespace kronalo
