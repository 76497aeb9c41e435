// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own help viewer: the bundled help document in a browser with
// back/forward and a search field. A plain window, never modal, so the timers
// and the other windows go on while it is open.
#pragma once

#include <string>

#include <QWidget>

#include "platform/Platform.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTextBrowser;

namespace kronalo {

class HelpViewer final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HelpViewer)

public:
    explicit HelpViewer(QWidget* parent = nullptr);
    ~HelpViewer() override;

    // Shows the window at the requested place of the help file: its contents,
    // or the topic with the context number `data`. The file is named without a
    // folder; an unknown name shows a message instead.
    void open(const std::string& helpFile, HelpCommand command, int data);

protected:
    // Escape closes the viewer, as it closes a dialog.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showTopic(const QString& anchor, const QString& note);
    void showMissingFile(const QString& name);
    void findNext();
    bool hasAnchor(const QString& anchor) const;

    QTextBrowser* m_browser;
    QPushButton* m_back;
    QPushButton* m_forward;
    QPushButton* m_contents;
    QLineEdit* m_search;
    QPushButton* m_findNext;
    QLabel* m_status;
};

} // namespace kronalo
