// SPDX-License-Identifier: GPL-3.0-or-later
// Every event handler, heartbeat tick and creation step runs inside guarded()
// (a tick inside guardedTick()): a failure ends that handler, shows the standard
// error report and the program goes on. No exception may reach Qt's event loop.
//
// Where the guard sits: once, in the window, where Qt calls in, and never inside
// the body it guards. A control's signal reaches the handler named after the
// control through connectGuarded(), so the handler is the plain body, which a
// test calls and sees fail. An event override (activation, state change, close)
// opens the guard around its body itself. The main window's bodies are the
// engine's handlers of the same names: TForm1's like-named methods are where Qt
// calls in, each runs its engine handler in the guard and then tells screen
// readers what changed, failure or not.
#pragma once

#include <string>
#include <type_traits>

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

// Connects a signal to a handler of `receiver` (a member function or a callable
// taking no arguments) run inside guarded(), with `receiver` as the report's parent.
template<class Sender, class Signal, class Receiver, class Handler>
QMetaObject::Connection connectGuarded(Platform& platform, Sender* sender, Signal signal, Receiver* receiver,
                                       Handler handler)
{
    return QObject::connect(sender, signal, receiver, [&platform, receiver, handler] {
        guarded(platform, receiver, [&] {
            if constexpr (std::is_member_function_pointer_v<Handler>)
                (receiver->*handler)();
            else
                handler();
        });
    });
}

} // namespace kronalo
