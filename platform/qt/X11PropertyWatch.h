// SPDX-License-Identifier: GPL-3.0-or-later
// A window's property changes on an X connection of its own, read whenever the
// program wakes for anything else. Each write of the window's title or icon
// name comes back as a notification, from the server and again from a window
// manager that answers with properties of its own (openbox writes two, one at a
// time); on Qt's connection each of them would wake Qt's reader thread and then
// the GUI thread, several times a tick. Here they wake nothing. What Qt needs of
// them (the window's state, its frame) is handed on to Qt's connection the
// moment the program is awake, and the server time they carry is told to Qt, so
// a request to activate the window carries as fresh a time as before.
#pragma once

#include <cstdint>
#include <set>

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QObject>

class QWidget;

namespace kronalo {

class X11PropertyWatch final : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(X11PropertyWatch)

public:
    explicit X11PropertyWatch(QWidget& window);
    ~X11PropertyWatch() override;

    // Takes the window's property notifications over from Qt's connection; call
    // once the window manager has framed the window, so that Qt has seen the
    // frame. Does nothing off X11, or when it already watches this native window.
    void start();
    bool watching() const { return m_connection != nullptr; }

protected:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void stop();
    void read();
    void leaveToQt(bool leave);

    QWidget& m_window;
    xcb_connection_t* m_connection = nullptr; // our own
    xcb_window_t m_watched = 0;
    std::uint32_t m_qtMask = 0; // the events Qt's connection selects on the window
    std::uint32_t m_serverTime = 0;
    std::set<xcb_atom_t> m_echoes; // titles and icon names: only their time matters
};

} // namespace kronalo
