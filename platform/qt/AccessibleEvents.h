// SPDX-License-Identifier: GPL-3.0-or-later
// Name and description changes as screen readers can use them. Qt 6.4's AT-SPI
// bridge sends a reference to the object where the new text belongs, so Orca
// cannot speak the change. Once installed, the program sends these two events
// itself, with the text, over the bridge's own accessibility-bus connection,
// and Qt's bridge gets every other event as before; only a real change is sent,
// never the same text twice for one object. It also tells that a shown or
// hidden object became visible or invisible, which the bridge leaves out, so a
// screen reader that remembered it hidden finds it again.
#pragma once

namespace kronalo {

// Takes over Qt's accessibility update handler. Call once, after the
// application object exists.
void installAccessibleEvents();

} // namespace kronalo
