// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/OneLineEdit.h"

#include <algorithm>
#include <limits>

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

} // namespace

void keepOnOneLine(QLineEdit& field)
{
    field.setMaxLength(std::numeric_limits<int>::max());
    field.setValidator(new OneLineValidator(&field));
    // A text given before the validator was set is made one line too.
    field.setText(field.text());
}

} // namespace kronalo
