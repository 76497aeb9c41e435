// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/OneLineEdit.h"

#include <algorithm>
#include <limits>

#include <QEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QValidator>

namespace kronalo {

namespace {

bool breaksLine(QChar c)
{
    return c == u'\r' || c == u'\n' || c == QChar(0);
}

// QLineEdit runs its validator after every change, setText() included, and takes
// the text the validator hands back; so this one place sees every way in.
class OneLineValidator final : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int& pos) const override
    {
        if (std::none_of(input.cbegin(), input.cend(), breaksLine))
            return Acceptable;
        // The cursor keeps its place among the characters that remain.
        QString text;
        text.reserve(input.size());
        int cursor = pos;
        for (qsizetype i = 0; i < input.size(); ++i) {
            if (input.at(i) == u'\r' && i + 1 < input.size() && input.at(i + 1) == u'\n') {
                if (i < pos)
                    --cursor;
                continue;
            }
            text += breaksLine(input.at(i)) ? QChar(u' ') : input.at(i);
        }
        input = text;
        pos = cursor;
        return Acceptable;
    }
};

// The input context Qt loads: the first of QT_IM_MODULES, else QT_IM_MODULE.
bool inputContextIsIBus()
{
    const QString modules = qEnvironmentVariable("QT_IM_MODULES");
    const QString module = modules.isEmpty() ? qEnvironmentVariable("QT_IM_MODULE") : modules.section(u';', 0, 0);
    return module == u"ibus";
}

class CancelledPreeditFilter final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::InputMethod) {
            const auto* im = static_cast<const QInputMethodEvent*>(event);
            const bool shown = !im->preeditString().isEmpty();
            const bool cancelled = m_shown && !shown && im->commitString().isEmpty() && im->replacementLength() == 0;
            m_shown = shown;
            if (cancelled)
                QGuiApplication::inputMethod()->reset();
        } else if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            m_shown = false;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_shown = false; // the field shows a pre-edit
};

} // namespace

void keepCancelledPreeditOut(QWidget& field)
{
    static const bool ibus = inputContextIsIBus();
    if (ibus)
        field.installEventFilter(new CancelledPreeditFilter(&field));
}

void keepOnOneLine(QLineEdit& field)
{
    keepCancelledPreeditOut(field);
    field.setMaxLength(std::numeric_limits<int>::max());
    field.setValidator(new OneLineValidator(&field));
    // A text given before the validator was set is made one line too.
    field.setText(field.text());
}

} // namespace kronalo
