// SPDX-License-Identifier: GPL-3.0-or-later
// Every event handler, heartbeat tick and creation step runs inside Guarded():
// a failure ends that handler, shows the standard error report and the program
// goes on. No exception may reach Qt's event loop.
#pragma once

#include <exception>
#include <string>

#include <QString>
#include <QWidget>

#include "core/Failure.h"
#include "platform/Platform.h"

namespace kronalo {

// How much of a very long report text the box shows: the first and the last
// characters, with an ellipsis between them.
inline constexpr qsizetype kReportHeadChars = 200;
inline constexpr qsizetype kReportTailChars = 40;

// The report text as the box shows it: unchanged unless it is too long to show.
QString ShownReportText(const std::string& reportText);

// The standard error report: a modal box with the stop icon and one OK button,
// captioned with the application title of this moment.
void ShowErrorReport(Platform& platform, QWidget* parent, const std::string& failureText);

template<class F>
void Guarded(Platform& platform, QWidget* parent, F&& f)
{
    std::string text;
    try {
        f();
        return;
    } catch (const std::exception& e) {
        // Failure is a std::runtime_error; its text is the program's own message.
        text = e.what();
    } catch (...) {
        text = "Unknown failure";
    }
    try {
        ShowErrorReport(platform, parent, text);
    } catch (...) {
        // Showing the report must not let anything escape either.
    }
}

} // namespace kronalo
