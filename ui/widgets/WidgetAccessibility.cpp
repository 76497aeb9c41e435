// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/WidgetAccessibility.h"

#include <limits>

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QMetaObject>

#include "ui/shared/Colors.h"
#include "ui/widgets/ColorSwatch.h"
#include "ui/widgets/SpinEdit.h"

using namespace Qt::Literals::StringLiterals;

namespace kronalo {

namespace {

// The number field as a spin button: its value and range through the Value
// interface, its text through the Text and EditableText interfaces, as a line
// edit offers them, and the arrows as increase and decrease actions.
class SpinEditAccessible final : public QAccessibleWidget,
                                 public QAccessibleValueInterface,
                                 public QAccessibleTextInterface,
                                 public QAccessibleEditableTextInterface {
public:
    explicit SpinEditAccessible(SpinEdit* field) : QAccessibleWidget(field, QAccessible::SpinBox) {}

    // Each interface is a separate base with its own address inside the object. The cast to that
    // exact base must come before the conversion to void*, or the caller would use the wrong part
    // of the object.
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        switch (t) {
        case QAccessible::ValueInterface:
            return static_cast<QAccessibleValueInterface*>(this);
        case QAccessible::TextInterface:
            return static_cast<QAccessibleTextInterface*>(this);
        case QAccessible::EditableTextInterface:
            return static_cast<QAccessibleEditableTextInterface*>(this);
        default:
            return QAccessibleWidget::interface_cast(t);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // Follows the field at the time of asking, so a later setReadOnly() is seen without any
        // update here.
        s.editable = !field()->isReadOnly();
        s.selectableText = true;
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        // The value as text is what the field holds, half-typed or not, while currentValue() gives
        // the number read from it.
        if (t == QAccessible::Value)
            return field()->text();
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override
    {
        return QStringList{increaseAction(), decreaseAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override
    {
        // click() sends pressed, released and clicked, and the field steps on pressed. The action
        // therefore does one step and moves the focus to the field, just as a mouse press does,
        // and a disabled button ignores it.
        if (action == increaseAction())
            field()->upButton()->click();
        else if (action == decreaseAction())
            field()->downButton()->click();
        else
            QAccessibleWidget::doAction(action);
    }

    // Value. Without a range the field takes any 32-bit value above its minimum,
    // below which the dialog never lets it go.
    QVariant currentValue() const override { return field()->value(); }
    // Converted to 64 bits so that a number beyond 32 bits reaches setValue() whole and is clamped
    // there when the field has a range.
    void setCurrentValue(const QVariant& value) override { field()->setValue(value.toLongLong()); }
    QVariant minimumValue() const override { return field()->minimum(); }
    QVariant maximumValue() const override
    {
        // Equal limits mean no range. Passing them on would tell the screen reader that the field
        // can hold one value only.
        if (field()->minimum() == field()->maximum())
            return std::numeric_limits<std::int32_t>::max();
        return field()->maximum();
    }
    // Matches the step of the arrow buttons and the Up and Down keys.
    QVariant minimumStepSize() const override { return 1; }

    // Text.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        // A line edit has at most one selection, so index 0 is the only one with an answer.
        // Otherwise both offsets stay 0, an empty selection.
        if (selectionIndex == 0 && field()->hasSelectedText()) {
            *startOffset = field()->selectionStart();
            *endOffset = field()->selectionEnd();
        }
    }
    int selectionCount() const override { return field()->hasSelectedText() ? 1 : 0; }
    // With room for a single selection, adding one replaces the one there is.
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int) override { field()->deselect(); }
    void setSelection(int, int startOffset, int endOffset) override
    {
        // The interface gives a start and an end, QLineEdit wants a start and a length: offsets 2
        // and 5 become start 2, length 3.
        field()->setSelection(startOffset, endOffset - startOffset);
    }
    int cursorPosition() const override { return field()->cursorPosition(); }
    void setCursorPosition(int position) override { field()->setCursorPosition(position); }
    QString text(int startOffset, int endOffset) const override
    {
        const QString all = field()->text();
        // Offsets from outside are forced into the text, and the end is never before the start. In
        // "1234", 1 to 3 gives "23", and 3 to 1 gives an empty string.
        startOffset = qBound(0, startOffset, int(all.size()));
        endOffset = qBound(startOffset, endOffset, int(all.size()));
        return all.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(field()->text().size()); }
    QRect characterRect(int offset) const override
    {
        const QString all = field()->text();
        // The offset just after the last character has no character and so gets an empty rectangle
        // too.
        if (offset < 0 || offset >= all.size())
            return {};
        // The field is narrow and its numbers short: the text never scrolls.
        const QFontMetrics metrics(field()->font());
        // The text margins hold the strip reserved for the arrow buttons, so what is left is the
        // area of the text alone.
        const QRect box = field()->contentsRect().marginsRemoved(field()->textMargins());
        // The width of all characters before the offset gives the left edge; for offset 0 that
        // width is 0.
        const int left = box.left() + kLineEditMargin + metrics.horizontalAdvance(all.left(offset));
        const int top = box.top() + (box.height() - metrics.height()) / 2;
        // Accessibility clients work in screen coordinates, so the corner is mapped from the field
        // to the screen.
        return {field()->mapToGlobal(QPoint(left, top)),
                QSize(metrics.horizontalAdvance(all.at(offset)), metrics.height())};
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        // The reverse way: the point comes in screen coordinates and must be made the field's own
        // before QLineEdit can look it up.
        return field()->cursorPositionAt(field()->mapFromGlobal(point));
    }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* startOffset, int* endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        // No attributes, valid for the whole text: the offsets tell the client that it is a single
        // run and that it need not ask again further on.
        return {};
    }

    // EditableText: as a paste, which the field does not filter either.
    void deleteText(int startOffset, int endOffset) override { replaceText(startOffset, endOffset, QString()); }
    // An insertion replaces an empty stretch and a deletion puts in an empty text, so both share
    // the bounds and the update of replaceText().
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString& text) override
    {
        QString all = field()->text();
        startOffset = qBound(0, startOffset, int(all.size()));
        endOffset = qBound(startOffset, endOffset, int(all.size()));
        // In "1234", replacing 1 to 3 with "9" gives "194". setText() sends textChanged, so
        // changed() and the screen reader's value event follow as for typing. The number is not
        // clamped here; that waits until the field loses the focus.
        field()->setText(all.replace(startOffset, endOffset - startOffset, text));
    }

private:
    // QLineEdit's own gap between its frame and its text.
    static constexpr int kLineEditMargin = 2;

    // The cast holds because the constructor takes nothing but a SpinEdit.
    SpinEdit* field() const { return static_cast<SpinEdit*>(widget()); }
};

// The colour swatch as a button: pressing it opens the colour choice, and its
// description says which colour it holds.
class ColorSwatchAccessible final : public QAccessibleWidget {
public:
    explicit ColorSwatchAccessible(ColorSwatch* swatch) : QAccessibleWidget(swatch, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override
    {
        // A description set on the widget goes first. Otherwise the words are made afresh on each
        // request, so ColorSwatch::setColor() only has to announce that they changed.
        if (t == QAccessible::Description && widget()->accessibleDescription().isEmpty())
            return colorInWords(swatch()->color());
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
    void doAction(const QString& action) override
    {
        // Queued: the colour dialog runs a loop of its own, which must not run
        // inside the screen reader's request.
        if (action == pressAction())
            QMetaObject::invokeMethod(swatch(), &ColorSwatch::clicked, Qt::QueuedConnection);
        else
            QAccessibleWidget::doAction(action);
    }
    QStringList keyBindingsForAction(const QString& action) const override
    {
        // Must name the key that ColorSwatch::keyPressEvent() answers to.
        if (action == pressAction())
            return {u"Space"_s};
        return QAccessibleWidget::keyBindingsForAction(action);
    }

private:
    ColorSwatch* swatch() const { return static_cast<ColorSwatch*>(widget()); }
};

} // namespace

QAccessibleInterface* makeSpinEditAccessible(QObject* object)
{
    // An object of another class gives a null pointer here, and so no interface rather than one
    // with a wrong cast inside.
    auto* field = qobject_cast<SpinEdit*>(object);
    return field ? new SpinEditAccessible(field) : nullptr;
}

QAccessibleInterface* makeColorSwatchAccessible(QObject* object)
{
    auto* swatch = qobject_cast<ColorSwatch*>(object);
    return swatch ? new ColorSwatchAccessible(swatch) : nullptr;
}

QString colorInWords(TColor color)
{
    const QColor shown = toQColor(color);
    // Pure red reads "#FF0000 (赤 255, 緑 0, 青 0)". The hex text goes in first and holds no percent
    // sign, so the later arg() calls find only their own places.
    QString words = u"%1 (赤 %2, 緑 %3, 青 %4)"_s.arg(shown.name(QColor::HexRgb).toUpper())
                        .arg(shown.red())
                        .arg(shown.green())
                        .arg(shown.blue());
    // A system colour follows the desktop: say so, and what it is now.
    if (isSystemColor(color))
        words = u"システムの色 "_s + words;
    return words;
}

} // namespace kronalo
