// SPDX-License-Identifier: GPL-3.0-or-later
// SIGTERM, SIGINT and SIGHUP delivered through the event loop, where any work
// may be done: the signal handler only writes a byte to a pipe that the loop watches.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace kronalo {

// One for the program's life; a second would share the first one's pipe.
class TerminationSignals final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TerminationSignals)

public:
    // Installs the handlers. Without a pipe the signals keep their default action.
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    // One of the signals arrived (several at once arrive as one).
    void received();

private:
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace kronalo
