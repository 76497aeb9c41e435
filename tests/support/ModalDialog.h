// SPDX-License-Identifier: GPL-3.0-or-later
// The one way window tests answer a modal window: a timer polls for it from
// whatever event loop runs (the window's own loop included) and hands it to the
// test's step. Every wait has a deadline, so no test can hang on a dialog.
#pragma once

#include <chrono>
#include <functional>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>

namespace kronalo::test {

struct ModalOptions {
    // When false, a window that never opens is no failure: the step may be needed or not.
    bool mustOpen = true;
    std::chrono::milliseconds within{5000};
    // The wait ends early when this object goes (a scope of the test); by default it
    // lasts until the window opens or the deadline passes.
    QObject* scope = nullptr;
};

// Runs act on the modal window of type W as soon as it is the active modal window.
// If act leaves it open, it is rejected and the test fails; if a window that must
// open has not opened by the deadline, the open modal window (if any) is rejected
// and the test fails.
template<class W>
void whenModal(std::function<void(W*)> act, ModalOptions options = {})
{
    auto* poll = new QTimer(options.scope ? options.scope : qApp);
    poll->setInterval(5);
    const QDeadlineTimer deadline(options.within);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act, deadline, mustOpen = options.mustOpen] {
        auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
        if (w && w->isVisible()) {
            poll->stop();
            poll->deleteLater();
            const QPointer<W> guard(w);
            act(w);
            if (guard && guard->isVisible()) {
                guard->reject();
                QTest::qFail("a modal window was left open", __FILE__, __LINE__);
            }
            return;
        }
        if (deadline.hasExpired()) {
            poll->stop();
            poll->deleteLater();
            if (!mustOpen)
                return;
            if (auto* other = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                other->reject();
            QTest::qFail("the expected modal window did not open", __FILE__, __LINE__);
        }
    });
    poll->start();
}

} // namespace kronalo::test
