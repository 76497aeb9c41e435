// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/SpinEdit.h"

#include <algorithm>

#include <QAccessible>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QToolButton>

#include "core/TypedText.h"
#include "core/settings/IntegerRule.h"
#include "platform/Platform.h"
#include "platform/qt/TextCodec.h"
#include "ui/shared/Accessibility.h"
#include "ui/widgets/OneLineEdit.h"
#include "ui/widgets/WidgetAccessibility.h"

using namespace Qt::Literals::StringLiterals;

namespace kronalo {

namespace {

constexpr int kButtonWidth = 13;
constexpr int kRepeatDelayMs = 400;
constexpr int kRepeatIntervalMs = 100;

QToolButton* makeArrowButton(QWidget* parent, Qt::ArrowType arrow, const QString& name, const QString& accessibleName)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAccessibleName(accessibleName);
    button->setArrowType(arrow);
    // A press must not take the focus away from the number field; the pressed handler gives it to
    // the field instead.
    button->setFocusPolicy(Qt::NoFocus);
    // The buttons lie inside a line edit and would otherwise inherit its text cursor.
    button->setCursor(Qt::ArrowCursor);
    button->setAutoRepeat(true);
    button->setAutoRepeatDelay(kRepeatDelayMs);
    button->setAutoRepeatInterval(kRepeatIntervalMs);
    return button;
}

} // namespace

SpinEdit::SpinEdit(Platform& platform, QWidget* parent) : QLineEdit(parent), m_platform{platform}
{
    m_up = makeArrowButton(this, Qt::UpArrow, u"upButton"_s, u"増やす"_s);
    m_down = makeArrowButton(this, Qt::DownArrow, u"downButton"_s, u"減らす"_s);
    setTextMargins(0, 0, kButtonWidth, 0);
    // The step happens on the press itself; with auto-repeat Qt emits pressed
    // again on every repeat, so holding the button keeps stepping.
    for (auto [button, delta] : {std::pair{m_up, 1}, std::pair{m_down, -1}}) {
        connect(button, &QAbstractButton::pressed, this, [this, d = delta] {
            setFocus(Qt::MouseFocusReason);
            step(d);
        });
    }
    connect(this, &QLineEdit::textChanged, this, [this] {
        // A screen reader says the new value of the field the user is in.
        QAccessibleValueChangeEvent event(this, value());
        QAccessible::updateAccessibility(&event);
        emit changed();
    });
    placeButtons();
    keepCancelledPreeditOut(*this);
    giveAccessibleInterface(*this, makeSpinEditAccessible);
}

void SpinEdit::setRange(std::int32_t minimum, std::int32_t maximum)
{
    // The text is left alone: a number now out of range stays until setValue() or the loss of
    // focus clamps it.
    m_minimum = minimum;
    m_maximum = maximum;
}

std::int32_t SpinEdit::value() const
{
    // A pasted text is not filtered, and may hold what an input method typed.
    return parseIntegerText(narrowWidth(encodeText(text()))).value_or(m_minimum);
}

void SpinEdit::setValue(std::int64_t value)
{
    if (hasRange())
        value = std::clamp<std::int64_t>(value, m_minimum, m_maximum);
    // Without a range a step past the 32-bit limits wraps, as 32-bit integers do.
    setText(QString::number(static_cast<std::int32_t>(static_cast<std::uint32_t>(value))));
}

void SpinEdit::step(int delta)
{
    // Added in 64 bits, so the sum cannot overflow before setValue() clamps or wraps it: with no
    // range, 2147483647 plus 1 becomes -2147483648. From a text that is no integer, a step starts
    // at the minimum.
    setValue(static_cast<std::int64_t>(value()) + delta);
}

bool SpinEdit::acceptsCharacter(QChar c) const
{
    if (c.unicode() < 0x20 || c.unicode() == 0x7f)
        return true; // control keys: Backspace, Ctrl+C/X/V and the like
    if (c >= u'0' && c <= u'9')
        return true;
    if (c == u'+' || c == u'-')
        return true;
    // Only single characters are judged here, not their place or number. Whether the whole text is
    // an integer is left to value().
    const QString decimal = QString::fromStdString(m_platform.regionalSettings().decimalSeparator);
    return !decimal.isEmpty() && c == decimal.front();
}

void SpinEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        step(event->key() == Qt::Key_Up ? 1 : -1);
        event->accept();
        return;
    }
    const QString typed = event->text();
    // Keys without text, such as Left or Home, pass because the test holds for an empty string.
    // One refused character refuses the whole key event.
    if (!std::all_of(typed.begin(), typed.end(), [this](QChar c) { return acceptsCharacter(c); })) {
        m_platform.beep(BeepKind::Ok);
        event->accept();
        return;
    }
    // Enter is not consumed here: QLineEdit passes it on to the dialog's default button.
    QLineEdit::keyPressEvent(event);
}

// An input method left on types "１３" where keys would type "13": what it
// commits is taken in its ASCII form, under the rule the keys follow. The
// pre-edit is shown as the input method gives it until then.
void SpinEdit::inputMethodEvent(QInputMethodEvent* event)
{
    const QString commit = decodeText(narrowWidth(encodeText(event->commitString())));
    const bool accepted = std::all_of(commit.begin(), commit.end(), [this](QChar c) { return acceptsCharacter(c); });
    if (accepted && commit == event->commitString()) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    // The same pre-edit, with the commit in its ASCII form, or none when refused.
    QInputMethodEvent narrowed(event->preeditString(), event->attributes());
    if (accepted)
        narrowed.setCommitString(commit, event->replacementStart(), event->replacementLength());
    else
        m_platform.beep(BeepKind::Ok);
    QLineEdit::inputMethodEvent(&narrowed);
    event->accept();
}

void SpinEdit::focusOutEvent(QFocusEvent* event)
{
    // With a range of 1 to 99, a typed 150 becomes 99 on leaving. A text that is no integer reads
    // as the minimum, which is in range, so it stays as typed.
    if (hasRange()) {
        const std::int32_t v = value();
        if (v < m_minimum || v > m_maximum)
            setValue(v);
    }
    QLineEdit::focusOutEvent(event);
}

void SpinEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    // No layout manages the buttons, so they must follow each change of size here.
    placeButtons();
}

void SpinEdit::placeButtons()
{
    const int frame = 1;
    const int inner = height() - 2 * frame;
    // The lower button takes the odd pixel: a height of 23 leaves 21 inside the frame, 10 for the
    // upper and 11 for the lower, so no gap remains.
    const int upHeight = inner / 2;
    const int left = width() - frame - kButtonWidth;
    m_up->setGeometry(left, frame, kButtonWidth, upHeight);
    m_down->setGeometry(left, frame + upHeight, kButtonWidth, inner - upHeight);
}

} // namespace kronalo
