// SPDX-License-Identifier: GPL-3.0-or-later
// Keys answer a report only when they were meant for it.
#pragma once

#include <functional>
#include <optional>

#include <QObject>
#include <QSet>

#include "platform/qt/KeyboardState.h"

class QKeyEvent;
class QWidget;

namespace kronalo {

// A report answers a key once it has gone down and come up again while the
// report held the keyboard; the key then acts as it always does (Return, Space
// and Escape close the report). A key already down when the report took the
// focus, or one the server repeats, answers nothing: a key left down on the
// desktop (by a finger, or by a tool that lost its release) would otherwise
// close every report the moment it opens, before anyone could read it.
class KeyAnswerFilter : public QObject {
public:
    // keysDown tells which keys are down now; by default the display server's.
    explicit KeyAnswerFilter(QWidget& box, std::function<std::optional<KeySet>()> keysDown = keysHeldDown);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool filterKey(QObject* watched, QKeyEvent& key);

    QWidget& m_box;
    std::function<std::optional<KeySet>()> m_keysDown;
    QSet<quint32> m_held;    // down when the report took the focus, and not up since
    QSet<quint32> m_pressed; // went down while the report held the focus
    bool m_active = false;
    bool m_replaying = false;
};

} // namespace kronalo
