// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/shared/Guard.h"

#include <exception>
#include <memory>
#include <vector>

#include <QMessageBox>
#include <QPointer>
#include <QString>

#include "platform/qt/TextCodec.h"
#include "ui/shared/KeyAnswerFilter.h"

using namespace Qt::Literals::StringLiterals;

namespace kronalo {

namespace {

// Reports open at this moment: those waiting in their own event loop, and the
// heartbeat's, which does not wait.
std::vector<QMessageBox*> g_waitingReports;
QPointer<QMessageBox> g_tickReport;

// A report the desktop hid (minimised together with the main window it belongs
// to) is shown again: a failure that is not reported because it is open must be
// on screen.
void bringBack(QMessageBox& box)
{
    if (box.isMinimized())
        box.setWindowState(box.windowState() & ~Qt::WindowMinimized);
}

QString fromUtf8(const std::string& bytes)
{
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString failureText(const Failure& failure)
{
    if (failure.pattern().empty())
        return fromUtf8(reportText(failure.what()));
    // The full stop follows the rule on the whole text; only the quote may differ in encoding.
    const std::string whole = failure.what();
    const bool stopAdded = reportText(whole).size() != whole.size();
    QString text = fromUtf8(failure.pattern());
    if (const qsizetype at = text.indexOf(u"%s"); at >= 0)
        text.replace(at, 2, decodeText(failure.quoted()));
    if (stopAdded)
        text += u'.';
    return text;
}

QMessageBox* makeBox(Platform& platform, QWidget* parent, const QString& reportText)
{
    auto* box = new QMessageBox(QMessageBox::Critical, fromUtf8(platform.applicationTitle()),
                                shownReportText(reportText), QMessageBox::Ok, parent);
    box->setObjectName(u"ErrorReport"_s);
    // Only a key pressed for the report answers it, never one held from before.
    new KeyAnswerFilter(*box);
    return box;
}

} // namespace

QString shownReportText(const QString& text)
{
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

QString currentFailureText()
{
    try {
        throw;
    } catch (const Failure& failure) {
        return failureText(failure);
    } catch (const std::exception& e) {
        return fromUtf8(reportText(e.what()));
    } catch (...) {
        return u"Unknown failure."_s;
    }
}

void showErrorReport(Platform& platform, QWidget* parent, const QString& reportText)
{
    try {
        const std::unique_ptr<QMessageBox> box(makeBox(platform, parent, reportText));
        struct Waiting {
            QMessageBox* box;
            explicit Waiting(QMessageBox* b) : box(b) { g_waitingReports.push_back(box); }
            ~Waiting() { std::erase(g_waitingReports, box); }
        } waiting(box.get());
        box->exec();
    } catch (...) {
        // Showing the report must not let anything escape either.
    }
}

void showTickReport(Platform& platform, QWidget* parent, const QString& reportText)
{
    if (openErrorReports() > 0) {
        for (QMessageBox* box : g_waitingReports)
            bringBack(*box);
        if (g_tickReport)
            bringBack(*g_tickReport);
        return;
    }
    try {
        g_tickReport = makeBox(platform, parent, reportText);
        g_tickReport->setAttribute(Qt::WA_DeleteOnClose);
        g_tickReport->setWindowModality(Qt::ApplicationModal);
        g_tickReport->show();
    } catch (...) {
        // Showing the report must not let anything escape either.
    }
}

int openErrorReports()
{
    return static_cast<int>(g_waitingReports.size()) + (g_tickReport && g_tickReport->isVisible() ? 1 : 0);
}

} // namespace kronalo
