// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/shared/HelpKey.h"

#include <utility>

#include <QKeySequence>
#include <QShortcut>

#include "core/timing/AppNames.h"
#include "platform/Platform.h"
#include "ui/shared/Guard.h"

namespace kronalo {

void giveHelpKey(QWidget& window, Platform& platform, std::function<void()> ask)
{
    // The window owns the shortcut; a second one on the same window would make the key ambiguous,
    // and Qt would then emit activated for neither.
    auto* key = new QShortcut(QKeySequence::HelpContents, &window);
    key->setContext(Qt::WindowShortcut);
    connectGuarded(platform, key, &QShortcut::activated, &window, std::move(ask));
}

void giveHelpKey(QWidget& window, Platform& platform, int topic)
{
    // The platform is held by reference and must outlive the window; the topic is copied.
    giveHelpKey(window, platform, [&platform, topic] { platform.showHelp(kHelpFile, HelpCommand::Context, topic); });
}

} // namespace kronalo
