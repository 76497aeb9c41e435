// SPDX-License-Identifier: GPL-3.0-or-later
// A main window without a window: it remembers what the engine showed.
#pragma once

#include <string>
#include <vector>

#include "core/timing/MainView.h"

namespace kronalo::test {

// Stands in for the main window when the engine is tested, with public fields in place of widgets.
// Setters keep the last value given, which a test reads after driving the engine; getters hand
// back fields that a test may fill beforehand, such as the check boxes and the answer to
// questions. Counters record calls that leave no other trace or that repeat the same state. The
// reported size follows the layout last shown.
class FakeMainView : public MainView {
public:
    std::string caption = "Kronalo";
    std::string applicationTitle = "Kronalo";
    std::string elapsedText = "00:00'00\"00";
    TColor elapsedColor = clBlack;
    TColor labelColor = clWindowText;
    TColor panel = clGreen;
    std::string startCaption = "Start";
    bool resetEnabled = true;
    std::string alarmCaption = "Alarm:00:00'00\"00";
    bool alarmVisible = false;
    std::string chimeCaption = "chime:";
    std::string chimeHint = "次のチャイムは";
    bool chimeVisible = true;
    WindowPos pos{0, 0};
    bool compact = false;
    // Rises with each showLayout(), also when the layout stays the same, so a test can detect a
    // needless switch.
    int layoutCount = 0;
    bool countdownShown = false;
    int countdownShowCount = 0;
    std::string countdownLabel = "CD";
    int noticeShowCount = 0;
    bool alarmBox = false;
    bool forceStopBox = false;
    // The answer to every question until the test changes it.
    bool answerYes = true;
    std::vector<std::string> questions; // each with its argument in place of "%s"

    // Outer sizes of the two layouts (client area plus the same frame).
    static constexpr int kNormalWidth = 214, kNormalHeight = 174;
    static constexpr int kCompactWidth = 130, kCompactHeight = 94;
    // A frame wider and taller than that, as a window manager may give.
    int extraWidth = 0, extraHeight = 0;

    void setCaption(const std::string& text) override { caption = text; }
    void setApplicationTitle(const std::string& text) override { applicationTitle = text; }
    void setElapsedText(const std::string& text) override { elapsedText = text; }
    void setElapsedFontColor(TColor color) override { elapsedColor = color; }
    void setLabelFontColor(TColor color) override { labelColor = color; }
    void setPanelColor(TColor color) override { panel = color; }
    void setStartCaption(const std::string& text) override { startCaption = text; }
    void setResetEnabled(bool enabled) override { resetEnabled = enabled; }
    void setAlarmLabelCaption(const std::string& text) override { alarmCaption = text; }
    void setAlarmLabelVisible(bool visible) override { alarmVisible = visible; }
    void setChimeLabelCaption(const std::string& text) override { chimeCaption = text; }
    void setChimeLabelHint(const std::string& text) override { chimeHint = text; }
    void setChimeLabelVisible(bool visible) override { chimeVisible = visible; }
    WindowPos windowPos() const override { return pos; }
    // Stored as given, with no clamping to a screen, so a test sees exactly the coordinates it was
    // asked to move to.
    void moveWindow(WindowPos p) override { pos = p; }
    // Depends on the last showLayout(): 214 at first, 130 after showLayout(true), and 136 if
    // extraWidth is then 6. Code that places the window by its new size has to switch the layout
    // before asking.
    int windowWidth() const override { return (compact ? kCompactWidth : kNormalWidth) + extraWidth; }
    int windowHeight() const override { return (compact ? kCompactHeight : kNormalHeight) + extraHeight; }
    void showLayout(bool c) override
    {
        compact = c;
        ++layoutCount;
    }
    void showCountdown() override
    {
        countdownShown = true;
        // Counts a repeated show as well: two calls in a row give 2 while countdownShown merely
        // stays true. Hiding does not lower it.
        ++countdownShowCount;
    }
    void hideCountdown() override { countdownShown = false; }
    bool countdownVisible() const override { return countdownShown; }
    void setCountdownLabel(const std::string& text) override { countdownLabel = text; }
    void showNotice() override { ++noticeShowCount; }
    // Returns at once where a real dialog would wait for the user, so a test must set answerYes
    // before the engine asks.
    bool askYesNo(const std::string& text, const std::string& argument) override
    {
        std::string question = text;
        // Replaces only the first placeholder, and does not expand one inside the argument.
        // "Delete %s?" with "a" is kept as "Delete a?"; a text without a placeholder is kept
        // unchanged and the argument goes unrecorded.
        if (const auto at = question.find("%s"); at != std::string::npos)
            question.replace(at, 2, argument);
        questions.push_back(question);
        return answerYes;
    }
    // Read afresh at each call, so a test can tick or clear the box between two steps of the
    // engine.
    bool alarmBoxChecked() const override { return alarmBox; }
    bool forceStopBoxChecked() const override { return forceStopBox; }
};

} // namespace kronalo::test
