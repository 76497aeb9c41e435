// SPDX-License-Identifier: GPL-3.0-or-later
// Every event handler, heartbeat tick and creation step runs inside guarded()
// (a tick inside guardedTick()): a failure ends that handler, shows the standard
// error report and the program goes on. No exception may reach Qt's event loop.
#pragma once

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
QString shownReportText(const QString& reportText);

// The text the report shows for the exception being handled: the program's own
// message, with a quoted file text or path decoded as the chime list decodes it.
QString currentFailureText();

// The standard error report: a modal box with the stop icon and one OK button,
// captioned with the application title of this moment. It returns when the box
// is closed. Only a key pressed and let go while the box has the focus answers
// it (KeyAnswerFilter), never one held down from before.
void showErrorReport(Platform& platform, QWidget* parent, const QString& reportText);

// The same box for a heartbeat tick's failure. It opens without a nested event
// loop and returns at once: the heartbeat's timer does not fire again while its
// own handler runs, so a report waiting inside the tick would stop every tick
// until it is closed. While any error report is open the failure is not shown,
// so a failure that comes back every tick never stacks reports on one another;
// once the report is closed, the next failure shows again. An open report that
// the desktop minimised with its main window is restored by such a failure.
void showTickReport(Platform& platform, QWidget* parent, const QString& reportText);

// How many error reports are open at this moment.
int openErrorReports();

template<class F>
void guarded(Platform& platform, QWidget* parent, F&& f)
{
    try {
        f();
    } catch (...) {
        showErrorReport(platform, parent, currentFailureText());
    }
}

template<class F>
void guardedTick(Platform& platform, QWidget* parent, F&& f)
{
    try {
        f();
    } catch (...) {
        showTickReport(platform, parent, currentFailureText());
    }
}

} // namespace kronalo
