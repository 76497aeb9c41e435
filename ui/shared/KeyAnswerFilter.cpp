// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/shared/KeyAnswerFilter.h"

#include <utility>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace kronalo {

namespace {

constexpr quint32 kNoScanCode = 0x80000000u;

// A key by its scan code; by its Qt key where the platform gives no code.
quint32 keyId(const QKeyEvent& key)
{
    const quint32 code = key.nativeScanCode();
    return code > 0 && code < KeySet().size() ? code : kNoScanCode | static_cast<quint32>(key.key());
}

} // namespace

KeyAnswerFilter::KeyAnswerFilter(QWidget& box, std::function<std::optional<KeySet>()> keysDown)
    : QObject(&box)
    , m_box(box)
    , m_keysDown(std::move(keysDown))
{
    box.installEventFilter(this);
    for (QWidget* child : box.findChildren<QWidget*>())
        child->installEventFilter(this);
}

bool KeyAnswerFilter::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::WindowActivate:
        if (watched == &m_box) {
            m_active = true;
            m_pressed.clear();
            m_held.clear();
            if (const std::optional<KeySet> down = m_keysDown()) {
                for (std::size_t code = 0; code < down->size(); ++code) {
                    if (down->test(code))
                        m_held.insert(static_cast<quint32>(code));
                }
            }
        }
        return false;
    case QEvent::WindowDeactivate:
        if (watched == &m_box)
            m_active = false;
        return false;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return filterKey(watched, *static_cast<QKeyEvent*>(event));
    default:
        return false;
    }
}

bool KeyAnswerFilter::filterKey(QObject* watched, QKeyEvent& key)
{
    if (m_replaying)
        return false;
    const quint32 id = keyId(key);
    if (key.type() == QEvent::KeyPress) {
        // Held back until the release shows whether it was a press at all.
        if (m_active && !key.isAutoRepeat() && !m_held.contains(id))
            m_pressed.insert(id);
        return true;
    }
    // A repeat's release leaves the key down, whatever Qt made of it.
    const std::optional<KeySet> down = (id & kNoScanCode) ? std::nullopt : m_keysDown();
    if (down ? down->test(id) : key.isAutoRepeat())
        return true;
    m_held.remove(id);
    if (!m_active || !m_pressed.remove(id))
        return true;

    // The press, now known to be one, then its release: the key acts as it always does.
    QKeyEvent press(QEvent::KeyPress, key.key(), key.modifiers(), key.nativeScanCode(), key.nativeVirtualKey(),
                    key.nativeModifiers(), key.text());
    const QPointer<KeyAnswerFilter> self(this);
    const QPointer<QObject> target(watched);
    m_replaying = true;
    QCoreApplication::sendEvent(watched, &press);
    if (self)
        m_replaying = false;
    return !target;
}

} // namespace kronalo
