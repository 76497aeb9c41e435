// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/ApplicationService.h"

#include <cstdio>
#include <utility>

#include <sys/stat.h>

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QVariantList>
#include <QVariantMap>

using namespace Qt::Literals::StringLiterals;

namespace kronalo {

namespace {

constexpr const char* kInterface = "org.freedesktop.Application";

QString startupIdOf(const QVariantMap& platformData)
{
    return launchTextOf(platformData, u"desktop-startup-id"_s);
}

QString activationTokenOf(const QVariantMap& platformData)
{
    return launchTextOf(platformData, u"activation-token"_s);
}

// The freedesktop application interface, as launchers and `gapplication` call it.
class ApplicationAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    explicit ApplicationAdaptor(ApplicationService* service) : QDBusAbstractAdaptor(service), m_service(service) {}

public slots:
    void Activate(const QVariantMap& platformData)
    {
        emit m_service->activateRequested(startupIdOf(platformData), activationTokenOf(platformData));
    }
    // Kronalo opens no documents: a file handed over just brings it to the front.
    void Open(const QStringList& uris, const QVariantMap& platformData)
    {
        Q_UNUSED(uris);
        emit m_service->activateRequested(startupIdOf(platformData), activationTokenOf(platformData));
    }
    // The call itself comes last, so that a name we do not know is answered with an error.
    void ActivateAction(const QString& actionName, const QVariantList& parameter, const QVariantMap& platformData,
                        const QDBusMessage& call)
    {
        Q_UNUSED(parameter);
        if (!m_service->actionNames().contains(actionName)) {
            // As GApplication answers a name it does not know; the caller learns it was not done.
            call.setDelayedReply(true);
            QDBusConnection::sessionBus().send(
                call.createErrorReply(QDBusError::InvalidArgs, u"Kronalo has no action named '%1'"_s.arg(actionName)));
            return;
        }
        emit m_service->actionRequested(actionName, startupIdOf(platformData), activationTokenOf(platformData));
    }

private:
    ApplicationService* m_service;
};

// What a launcher passes along so that the window manager lets the running
// window take the focus.
QVariantMap platformData()
{
    QVariantMap data;
    if (const QByteArray id = qgetenv("DESKTOP_STARTUP_ID"); !id.isEmpty())
        data.insert(u"desktop-startup-id"_s, QString::fromUtf8(id));
    if (const QByteArray token = qgetenv("XDG_ACTIVATION_TOKEN"); !token.isEmpty())
        data.insert(u"activation-token"_s, QString::fromUtf8(token));
    return data;
}

} // namespace

QString launchTextOf(const QVariantMap& platformData, const QString& key)
{
    // A real one is some 50 bytes. A huge one would be sent on to every client
    // of the root window 20 bytes at a time, freezing the window meanwhile.
    const QString text = platformData.value(key).toString();
    return text.toUtf8().size() <= kLaunchTextLimit ? text : QString();
}

ApplicationService::ApplicationService(QStringList actionNames, QObject* parent)
    : QObject(parent)
    , m_actionNames(std::move(actionNames))
{
}

bool ApplicationService::sessionBusAddressKnown()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        return false;
    const QByteArray bus = runtime + QByteArray("/bus");
    struct stat st {};
    return ::stat(bus.constData(), &st) == 0 && S_ISSOCK(st.st_mode);
}

ApplicationService::~ApplicationService() = default;

ApplicationService::Claim ApplicationService::claim()
{
    if (!sessionBusAddressKnown())
        return Claim::NoBus;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return Claim::NoBus;
    // The object is in place before the name is ours, so no early call is lost;
    // calls wait in the bus until the event loop runs.
    new ApplicationAdaptor(this);
    if (!bus.registerObject(QString::fromLatin1(kBusPath), this))
        return Claim::NoBus;
    const auto reply =
        bus.interface()->registerService(QString::fromLatin1(kBusName), QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered)
        return Claim::Owner;
    bus.unregisterObject(QString::fromLatin1(kBusPath));
    return reply.isValid() ? Claim::Running : Claim::NoBus;
}

namespace {

bool forwardOver(QDBusConnection& bus, const QStringList& actions)
{
    auto call = [&bus](const char* method, const QVariantList& arguments) {
        QDBusMessage message =
            QDBusMessage::createMethodCall(QString::fromLatin1(kBusName), QString::fromLatin1(kBusPath),
                                           QString::fromLatin1(kInterface), QString::fromLatin1(method));
        message.setArguments(arguments);
        const QDBusMessage reply = bus.call(message, QDBus::Block, 10000);
        if (reply.type() == QDBusMessage::ErrorMessage) {
            std::fprintf(stderr, "kronalo: the running Kronalo did not answer (%s)\n",
                         qPrintable(reply.errorMessage()));
            return false;
        }
        return true;
    };
    if (actions.isEmpty())
        return call("Activate", {platformData()});
    for (const QString& action : actions) {
        if (!call("ActivateAction", {action, QVariantList(), platformData()}))
            return false;
    }
    return true;
}

} // namespace

bool ApplicationService::forward(const QStringList& actions)
{
    if (!sessionBusAddressKnown()) {
        std::fprintf(stderr, "kronalo: the running Kronalo did not answer (no session bus)\n");
        return false;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    return forwardOver(bus, actions);
}

std::optional<bool> ApplicationService::forwardIfRunning(const QStringList& actions)
{
    // A connection of its own: the shared session connection, made under this
    // short-lived application object, would not serve the real one after it.
    if (!sessionBusAddressKnown())
        return std::nullopt;
    const QString name = u"kronalo-probe"_s;
    std::optional<bool> result;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
        if (bus.isConnected() && bus.interface()) {
            const auto running = bus.interface()->isServiceRegistered(QString::fromLatin1(kBusName));
            if (running.isValid() && running.value())
                result = forwardOver(bus, actions);
        }
    }
    QDBusConnection::disconnectFromBus(name);
    return result;
}

} // namespace kronalo

#include "ApplicationService.moc"
