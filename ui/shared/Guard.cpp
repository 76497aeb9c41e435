// SPDX-License-Identifier: GPL-3.0-or-later
#include "Guard.h"

#include <QMessageBox>
#include <QString>

namespace kronalo {

void ShowErrorReport(Platform& platform, QWidget* parent, const std::string& failureText)
{
    const std::string title = platform.applicationTitle();
    const std::string text = ReportText(failureText);
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())),
                    QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("ErrorReport"));
    box.exec();
}

} // namespace kronalo
