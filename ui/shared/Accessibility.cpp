// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/shared/Accessibility.h"

#include <algorithm>

#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QLabel>
#include <QStyle>
#include <QVariant>

#include "core/timing/SpokenTime.h"
#include "platform/qt/TextCodec.h"

using namespace Qt::Literals::StringLiterals;

namespace kronalo {

namespace {

// The object's maker is kept on the object itself, so it goes with the object.
constexpr const char* kMakerProperty = "kronaloAccessibleMaker";
constexpr const char* kRoleProperty = "kronaloAccessibleRole";

// Set by the factory when it made an interface; tells a fresh interface from one Qt kept.
bool g_made = false;

QAccessibleInterface* makerFactory(const QString&, QObject* object)
{
    if (!object)
        return nullptr;
    const QVariant maker = object->property(kMakerProperty);
    if (!maker.isValid())
        return nullptr;
    QAccessibleInterface* iface = reinterpret_cast<AccessibleMaker>(maker.value<quintptr>())(object);
    g_made = iface != nullptr;
    return iface;
}

// A label read as text. Its name is fixed, so QLabel raises no name-change event
// when the text changes; the Text interface hands out the text shown at the moment
// it is asked for. Read only: no caret, no selection.
class ReadableLabel final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    ReadableLabel(QLabel* label, bool spoken) : QAccessibleWidget(label, QAccessible::StaticText), m_spoken{spoken} {}

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return shown();
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return shown();
        return QAccessibleWidget::text(t);
    }

    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    // Offsets count in what is read, which with spoken times is not what is drawn.
    QString text(int startOffset, int endOffset) const override
    {
        const QString all = shown();
        startOffset = qBound(0, startOffset, int(all.size()));
        endOffset = qBound(startOffset, endOffset, int(all.size()));
        return all.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(shown().size()); }

    QRect characterRect(int offset) const override
    {
        const QString read = shown();
        if (offset < 0 || offset >= read.size())
            return {};
        const QString drawn = label()->text();
        const QFontMetrics metrics(label()->font());
        const QRect line = textLine(metrics, drawn);
        QRect local;
        if (read == drawn) {
            const int left = line.left() + metrics.horizontalAdvance(drawn.left(offset));
            local = QRect(left, line.top(), metrics.horizontalAdvance(drawn.at(offset)), line.height());
        } else {
            // Times read in words cover the drawn digits evenly, so a reviewer still finds them there.
            const int left = line.left() + line.width() * offset / int(read.size());
            const int right = line.left() + line.width() * (offset + 1) / int(read.size());
            local = QRect(left, line.top(), std::max(1, right - left), line.height());
        }
        return {label()->mapToGlobal(local.topLeft()), local.size()};
    }

    int offsetAtPoint(const QPoint& point) const override
    {
        for (int i = 0; i < characterCount(); ++i) {
            if (characterRect(i).contains(point))
                return i;
        }
        return -1;
    }

    void scrollToSubstring(int, int) override {}

    QString attributes(int, int* startOffset, int* endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

private:
    QLabel* label() const { return static_cast<QLabel*>(widget()); }
    QString shown() const { return m_spoken ? spokenTimes(label()->text()) : label()->text(); }

    bool m_spoken;

    // Where the single line of text sits in the label, by the label's alignment.
    QRect textLine(const QFontMetrics& metrics, const QString& all) const
    {
        const QRect box = label()->contentsRect().adjusted(label()->margin(), label()->margin(), -label()->margin(),
                                                           -label()->margin());
        const QSize size(metrics.horizontalAdvance(all), metrics.height());
        return QStyle::alignedRect(label()->layoutDirection(), label()->alignment(), size, box);
    }
};

QAccessibleInterface* makeReadableLabelInterface(QObject* object)
{
    auto* label = qobject_cast<QLabel*>(object);
    return label ? new ReadableLabel(label, false) : nullptr;
}

QAccessibleInterface* makeSpokenLabelInterface(QObject* object)
{
    auto* label = qobject_cast<QLabel*>(object);
    return label ? new ReadableLabel(label, true) : nullptr;
}

QAccessibleInterface* makeRoleInterface(QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    return new QAccessibleWidget(widget, static_cast<QAccessible::Role>(widget->property(kRoleProperty).toInt()));
}

} // namespace

void giveAccessibleInterface(QObject& object, AccessibleMaker make)
{
    static const bool installed = (QAccessible::installFactory(makerFactory), true);
    (void)installed;
    object.setProperty(kMakerProperty, QVariant::fromValue(reinterpret_cast<quintptr>(make)));
    g_made = false;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&object);
    if (iface && !g_made) {
        // Qt made one before the maker was known: drop it, so the next query asks the maker.
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
        QAccessible::queryAccessibleInterface(&object);
    }
}

void makeReadableLabel(QLabel& label, const QString& name)
{
    label.setAccessibleName(name);
    giveAccessibleInterface(label, makeReadableLabelInterface);
}

void makeSpokenLabel(QLabel& label, const QString& name)
{
    label.setAccessibleName(name);
    giveAccessibleInterface(label, makeSpokenLabelInterface);
}

QString spokenTimes(const QString& text)
{
    return decodeText(kronalo::spokenTimes(encodeText(text)));
}

void setAccessibleRole(QWidget& widget, QAccessible::Role role)
{
    widget.setProperty(kRoleProperty, static_cast<int>(role));
    giveAccessibleInterface(widget, makeRoleInterface);
}

void setHint(QWidget& widget, const QString& hint)
{
    if (widget.toolTip() == hint)
        return;
    widget.setToolTip(hint);
    if (widget.accessibleDescription().isEmpty()) {
        QAccessibleEvent event(&widget, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace kronalo
