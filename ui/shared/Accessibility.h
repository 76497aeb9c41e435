// SPDX-License-Identifier: GPL-3.0-or-later
// What screen readers get from our windows beyond Qt's defaults: labels whose
// changing text is read when asked for instead of announced, roles for plain
// widgets, and hints whose changes are told. Each window names its controls;
// the interfaces themselves live here and in the widgets folder.
#pragma once

#include <QAccessible>
#include <QString>

class QAccessibleInterface;
class QLabel;
class QObject;
class QWidget;

namespace kronalo {

using AccessibleMaker = QAccessibleInterface* (*)(QObject* object);

// Gives the object the interface `make` builds, in place of one Qt may have made
// for it already (Qt makes and keeps one as soon as a control's name or text is
// first set).
void giveAccessibleInterface(QObject& object, AccessibleMaker make);

// The label keeps the fixed name given (its own text when the name is empty) and
// offers what it shows through the Text interface: a screen reader reads the
// current text when the user asks, and changes of it raise no event.
void makeReadableLabel(QLabel& label, const QString& name);

// The label is read under the name given (what it shows, spoken, when the name
// is empty), and what it shows is offered through the Text interface with its
// times in words (see spokenTimes); what is drawn stays as it is.
void makeSpokenLabel(QLabel& label, const QString& name);

// The times in a shown text as a Japanese voice reads them (core's spokenTimes).
QString spokenTimes(const QString& text);

// The role screen readers see for a plain widget: a window, a panel.
void setAccessibleRole(QWidget& widget, QAccessible::Role role);

// Sets the tooltip, which screen readers get as the description, and tells them
// when it changed.
void setHint(QWidget& widget, const QString& hint);

} // namespace kronalo
