// SPDX-License-Identifier: GPL-3.0-or-later
// What the program tells an X11 window manager about its windows beyond what
// Qt says: that a window it maps was not asked for by the user, that the main
// window may be minimised without a button for it, and whether a window is
// still in the above layer.
#pragma once

#include <unordered_map>

#include <QAbstractNativeEventFilter>
#include <QByteArray>

class QWindow;

namespace kronalo {

// Marks the window's next mapping as one the user did not ask for
// (_NET_WM_USER_TIME 0, where Qt keeps it), so that no window manager hands it
// the keyboard. Nothing off X11.
void markNotAskedFor(QWindow& window);

// Makes the window's next mapping show it rather than map it minimised (the
// ICCCM initial state in WM_HINTS, and no EWMH state left from before). Call it
// on a withdrawn window, last before it is shown. Nothing off X11.
void mapAsNormal(QWindow& window);

// Lets the window manager minimise the window although it has no minimise
// button: the Motif functions Qt writes leave minimise out with the button,
// and mutter then refuses to minimise it at all. Nothing off X11.
void allowMinimize(QWindow& window);

// Sets or clears the ICCCM urgency hint, which every desktop shows (mutter
// ignores a window's demand for attention while it is in full view). Nothing
// off X11.
void setUrgency(QWindow& window, bool urgent);

// Whether a window is still in the above layer, as the window manager last
// said in its _NET_WM_STATE; the property is read again only after it changed.
class X11AboveState final : public QAbstractNativeEventFilter {
public:
    X11AboveState();
    ~X11AboveState() override;
    X11AboveState(const X11AboveState&) = delete;
    X11AboveState& operator=(const X11AboveState&) = delete;

    // True when a mapped window's state lacks the above layer. Never on a
    // window not yet mapped or off X11.
    bool dropped(QWindow& window);
    // Asks the window manager to put a mapped window back into the above layer.
    void restore(QWindow& window);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    // By window: true while its state is known to hold the above layer.
    std::unordered_map<unsigned int, bool> m_above;
};

} // namespace kronalo
