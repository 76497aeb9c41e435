// SPDX-License-Identifier: GPL-3.0-or-later
#include "Guard.h"

#include <QMessageBox>
#include <QString>

namespace kronalo {

QString ShownReportText(const std::string& reportText)
{
    const QString text = QString::fromUtf8(reportText.data(), static_cast<qsizetype>(reportText.size()));
    if (text.size() <= kReportHeadChars + kReportTailChars + 1)
        return text;
    // A failure may quote a whole line of a hand-edited file; a box holding megabytes
    // of text takes minutes to lay out. The head names the text, the tail keeps the
    // end of the message. Never cut between the two halves of a surrogate pair.
    qsizetype head = kReportHeadChars;
    if (text.at(head - 1).isHighSurrogate())
        --head;
    qsizetype tail = kReportTailChars;
    if (text.at(text.size() - tail).isLowSurrogate())
        --tail;
    return text.first(head) + QChar(0x2026) + text.last(tail);
}

void ShowErrorReport(Platform& platform, QWidget* parent, const std::string& failureText)
{
    const std::string title = platform.applicationTitle();
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())),
                    ShownReportText(ReportText(failureText)), QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("ErrorReport"));
    box.exec();
}

} // namespace kronalo
