// SPDX-License-Identifier: GPL-3.0-or-later
// One Kronalo per desktop session: the first one takes the well-known name on
// the session bus and serves org.freedesktop.Application; a later start hands
// its request to it instead of opening a second window.
#pragma once

#include <optional>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace kronalo {

inline constexpr const char* kBusName = "io.github.kronalo.Kronalo";
inline constexpr const char* kBusPath = "/io/github/kronalo/Kronalo";
// The longest startup id or activation token taken from a launcher, in bytes.
inline constexpr qsizetype kLaunchTextLimit = 512;

// A launcher's startup id or activation token from the request's platform
// data; empty when there is none, or when it is longer than any real one.
QString launchTextOf(const QVariantMap& platformData, const QString& key);

class ApplicationService final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ApplicationService)

public:
    enum class Claim {
        Owner,   // the name is ours: requests arrive through the signals
        Running, // another Kronalo holds it: hand the request over with forward()
        NoBus,   // no session bus: run alone, as a program without one would
    };

    // actionNames: the actions ActivateAction accepts; any other is answered
    // with an error.
    explicit ApplicationService(QStringList actionNames, QObject* parent = nullptr);
    ~ApplicationService() override;

    const QStringList& actionNames() const { return m_actionNames; }

    // Whether a session bus can be reached without libdbus's autolaunch, which
    // waits seconds for a bus that will not come: an address in the
    // environment, or the user bus at $XDG_RUNTIME_DIR/bus.
    static bool sessionBusAddressKnown();

    // Registers the interface and asks for the name. Needs the application object.
    Claim claim();

    // Asks the running Kronalo to come to the front (no actions) or to press its
    // buttons by action name, in order. False with the reason printed on
    // standard error when it does not answer.
    static bool forward(const QStringList& actions);
    // The same when another Kronalo holds the name, and nothing (no answer)
    // when none does or there is no bus. Needs only a core application object,
    // and leaves no connection behind for the application made after it.
    static std::optional<bool> forwardIfRunning(const QStringList& actions);

signals:
    // startupId and activationToken: what the launcher handed over (or empty),
    // for ending its launch feedback.
    void activateRequested(const QString& startupId, const QString& activationToken);
    void actionRequested(const QString& name, const QString& startupId, const QString& activationToken);

private:
    QStringList m_actionNames;
};

} // namespace kronalo
