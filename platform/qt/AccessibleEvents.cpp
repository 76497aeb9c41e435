// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/AccessibleEvents.h"

#include <QAccessible>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QHash>
#include <QString>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

using namespace Qt::Literals::StringLiterals;

namespace kronalo {

namespace {

// What the bridge names its connection to the accessibility bus and its objects.
const QString kConnectionName = u"a11y"_s;
const QString kObjectPrefix = u"/org/a11y/atspi/accessible/"_s;
const QString kRootPath = u"/org/a11y/atspi/accessible/root"_s;
const QString kEventObject = u"org.a11y.atspi.Event.Object"_s;

// The application an event comes from, as AT-SPI's events carry it: (so).
struct AppReference {
    // Written and read in this order by the two operators below, as one D-Bus structure; the order
    // is what gives the signature (so).
    QString service;
    QDBusObjectPath path;
};

QDBusArgument& operator<<(QDBusArgument& argument, const AppReference& reference)
{
    argument.beginStructure();
    argument << reference.service << reference.path;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, AppReference& reference)
{
    argument.beginStructure();
    argument >> reference.service >> reference.path;
    argument.endStructure();
    return argument;
}

} // namespace
} // namespace kronalo

// Stands at global scope because the macro specialises a Qt template, and before the first
// QVariant::fromValue() on an AppReference, which needs the metatype.
Q_DECLARE_METATYPE(kronalo::AppReference)

namespace kronalo {

namespace {

// The handler that ours replaced, or null when there was none.
QAccessible::UpdateHandler g_previous = nullptr;
// The last name and description each object was seen with.
QHash<QAccessible::Id, QString> g_names;
// Both tables are keyed by the accessible id and lose their entry when the object is destroyed, so
// an id handed out again does not start with another object's text.
QHash<QAccessible::Id, QString> g_descriptions;

// Passes an event on as if handleUpdate() were not there: to the handler it replaced, or else
// straight to the platform's accessibility bridge, which is where Qt sends events when no handler
// is installed.
void forward(QAccessibleEvent* event)
{
    if (g_previous) {
        g_previous(event);
        return;
    }
    if (QPlatformIntegration* integration = QGuiApplicationPrivate::platformIntegration()) {
        if (QPlatformAccessibility* accessibility = integration->accessibility())
            accessibility->notifyAccessibilityUpdate(event);
    }
}

QString pathOf(QAccessibleInterface* iface)
{
    if (iface->role() == QAccessible::Application)
        return kRootPath;
    return kObjectPrefix + QString::number(QAccessible::uniqueId(iface));
}

// Builds the signal body in the fixed order of AT-SPI object events: detail text, two integers
// (the second is 0 here), the value wrapped as a variant, and the sender's bus name with the root
// path. The send only queues the message and waits for no answer.
bool sendObjectEvent(QDBusConnection& bus, QAccessibleInterface* iface, const QString& member, const QString& detail,
                     int detail1, const QVariant& data)
{
    QDBusMessage message = QDBusMessage::createSignal(pathOf(iface), kEventObject, member);
    message << detail << detail1 << 0 << QVariant::fromValue(QDBusVariant(data))
            << QVariant::fromValue(AppReference{bus.baseService(), QDBusObjectPath(kRootPath)});
    return bus.send(message);
}

// Records the current texts as a baseline, but leaves an entry that exists alone. If "Start" is
// stored and the name is already "Stop" when the object is shown, overwriting would make the
// NameChanged that follows look like a repeat and it would be dropped.
void remember(QAccessibleInterface* iface)
{
    const QAccessible::Id id = QAccessible::uniqueId(iface);
    if (!g_names.contains(id))
        g_names.insert(id, iface->text(QAccessible::Name));
    if (!g_descriptions.contains(id))
        g_descriptions.insert(id, iface->text(QAccessible::Description));
}

// Sends the changed text itself; false when the bridge has no connection yet.
bool sendTextChange(QAccessibleInterface* iface, bool name)
{
    // Looks up an existing connection by name and opens none; an unknown name gives an object that
    // is not connected.
    QDBusConnection bus(kConnectionName);
    if (!bus.isConnected())
        return false;
    auto& seen = name ? g_names : g_descriptions;
    const QString text = iface->text(name ? QAccessible::Name : QAccessible::Description);
    const QAccessible::Id id = QAccessible::uniqueId(iface);
    // An object not seen before has no entry, so its first change is sent whatever the text.
    const auto known = seen.constFind(id);
    if (known != seen.constEnd() && *known == text)
        return true; // told again without a change, as a button's caption change tells a fixed name
    seen.insert(id, text);
    sendObjectEvent(bus, iface, u"PropertyChange"_s, name ? u"accessible-name"_s : u"accessible-description"_s, 0,
                    text);
    return true;
}

void handleUpdate(QAccessibleEvent* event)
{
    QAccessibleInterface* iface = event->accessibleInterface();
    // Without a valid interface there is no text, role or id to work with, so the event goes on
    // untouched.
    if (!iface || !iface->isValid()) {
        forward(event);
        return;
    }
    switch (event->type()) {
    case QAccessible::NameChanged:
    case QAccessible::DescriptionChanged:
        // A false result falls through to forward(), so the bridge still gets the change while its
        // bus connection is missing.
        if (sendTextChange(iface, event->type() == QAccessible::NameChanged))
            return;
        break;
    case QAccessible::ObjectDestroyed:
        g_names.remove(QAccessible::uniqueId(iface));
        g_descriptions.remove(QAccessible::uniqueId(iface));
        break;
    case QAccessible::ObjectShow:
    case QAccessible::ObjectHide: {
        remember(iface);
        // The bridge handles the show or hide first, then the state change follows; detail1 is 1
        // for visible and 0 for hidden.
        forward(event);
        QDBusConnection bus(kConnectionName);
        if (bus.isConnected())
            sendObjectEvent(bus, iface, u"StateChanged"_s, u"visible"_s, event->type() == QAccessible::ObjectShow, 0);
        return;
    }
    case QAccessible::Focus:
        // Gives the focused object a baseline, so that a later event repeating the same name is
        // recognised as no change.
        remember(iface);
        break;
    default:
        break;
    }
    forward(event);
}

} // namespace

void installAccessibleEvents()
{
    // The type must be known to D-Bus before the handler can send its first signal. A second call
    // of this function would store handleUpdate() as its own predecessor, and forward() would then
    // recurse without end.
    qDBusRegisterMetaType<AppReference>();
    g_previous = QAccessible::installUpdateHandler(handleUpdate);
}

} // namespace kronalo
