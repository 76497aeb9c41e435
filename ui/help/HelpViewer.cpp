// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/help/HelpViewer.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace kronalo {

namespace {

// The name the program asks for, and the document we ship in its place.
const QString kRequestedName = u"Horolet.hlp"_s;
// A `qrc:` address, so the text is read from the resources built into the program and needs no
// help file on disk.
const QString kDocument = u"qrc:/help/Horolet.html"_s;
const QString kContentsAnchor = u"contents"_s;

} // namespace

// Each control is created with this window as its parent, so Qt deletes it along with the viewer
// and the raw pointers need no cleanup.
HelpViewer::HelpViewer(QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_browser(new QTextBrowser(this))
    , m_back(new QPushButton(u"← 戻る"_s, this))
    , m_forward(new QPushButton(u"進む →"_s, this))
    , m_contents(new QPushButton(u"目次"_s, this))
    , m_search(new QLineEdit(this))
    , m_findNext(new QPushButton(u"次を検索"_s, this))
    , m_status(new QLabel(this))
{
    setWindowTitle(u"Kronalo ヘルプ"_s);
    setObjectName(u"HelpViewer"_s);
    resize(640, 560);

    m_browser->setObjectName(u"browser"_s);
    m_browser->setOpenExternalLinks(false);
    m_back->setObjectName(u"backButton"_s);
    m_forward->setObjectName(u"forwardButton"_s);
    m_contents->setObjectName(u"contentsButton"_s);
    m_search->setObjectName(u"searchField"_s);
    m_search->setPlaceholderText(u"検索"_s);
    m_search->setClearButtonEnabled(true);
    m_findNext->setObjectName(u"findNextButton"_s);
    m_status->setObjectName(u"statusLabel"_s);

    m_back->setAccessibleName(u"戻る"_s);
    m_forward->setAccessibleName(u"進む"_s);
    m_contents->setAccessibleName(u"目次"_s);
    m_search->setAccessibleName(u"検索する語句"_s);
    m_findNext->setAccessibleName(u"次を検索"_s);
    m_browser->setAccessibleName(u"ヘルプの本文"_s);

    // A new browser has no history, and its signals connected below report only later changes, so
    // both buttons must start disabled here.
    m_back->setEnabled(false);
    m_forward->setEnabled(false);

    // Created without a parent; `addLayout` below hands it to the window's layout, which then owns
    // it.
    auto* bar = new QHBoxLayout;
    bar->addWidget(m_back);
    bar->addWidget(m_forward);
    bar->addWidget(m_contents);
    bar->addStretch();
    bar->addWidget(m_search, 1);
    bar->addWidget(m_findNext);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_browser, 1);
    layout->addWidget(m_status);

    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QWidget::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QWidget::setEnabled);
    connect(m_back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_forward, &QPushButton::clicked, m_browser, &QTextBrowser::forward);
    // Passes an empty note: falling back to the contents is no failure when the contents were
    // asked for.
    connect(m_contents, &QPushButton::clicked, this, [this] { showTopic(kContentsAnchor, QString()); });
    connect(m_search, &QLineEdit::returnPressed, this, &HelpViewer::findNext);
    connect(m_findNext, &QPushButton::clicked, this, &HelpViewer::findNext);
}

HelpViewer::~HelpViewer() = default;

// Picks the page first and then brings the window forward, so a viewer already open is reused and
// moved to the new place.
void HelpViewer::open(const std::string& helpFile, HelpCommand command, int data)
{
    const QString name = QString::fromStdString(helpFile);
    // Case is ignored, so "HOROLET.HLP" is accepted as well; a name with a folder in front does
    // not match.
    if (name.compare(kRequestedName, Qt::CaseInsensitive) != 0) {
        showMissingFile(name);
    } else if (command == HelpCommand::Contents) {
        showTopic(kContentsAnchor, QString());
    } else {
        // Topic anchors are the word "topic" plus the number: `data` 12 looks for "topic12". The
        // note is shown only if that anchor does not exist.
        showTopic(u"topic"_s + QString::number(data),
                  u"トピック %1 はこのヘルプにありません。目次を表示します。"_s.arg(data));
    }
    show();
    // Coming back from a minimised or buried viewer is the point of a request.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

void HelpViewer::keyPressEvent(QKeyEvent* event)
{
    // The browser and the search field leave Escape to the window.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Closing only hides the window, as it is not set to delete itself, so the same viewer can
        // be shown again.
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void HelpViewer::showTopic(const QString& anchor, const QString& note)
{
    // Cleared first, so that a message from an earlier request or search does not stay beside the
    // new page.
    m_status->clear();
    const QUrl document(kDocument);
    // Load the document first so the anchor can be checked against it.
    if (m_browser->source().adjusted(QUrl::RemoveFragment) != document)
        m_browser->setSource(document);
    QString target = anchor;
    if (!hasAnchor(anchor)) {
        target = kContentsAnchor;
        m_status->setText(note);
    }
    QUrl url(document);
    url.setFragment(target);
    m_browser->setSource(url);
}

void HelpViewer::showMissingFile(const QString& name)
{
    m_browser->clearHistory();
    // The name is escaped because this text is parsed as HTML. Both values go into one `arg` call,
    // so a "%2" inside the name is not itself replaced.
    m_browser->setHtml(u"<h2>ヘルプファイルが見つかりません</h2><p>「%1」というヘルプファイルはありません。"
                       "このプログラムのヘルプは「%2」です。</p>"_s.arg(name.toHtmlEscaped(), kRequestedName));
    m_status->setText(u"ヘルプファイル「%1」は見つかりません。"_s.arg(name));
}

// Walks every text fragment of the loaded document until one carries the anchor; a fragment can
// have several names, hence the list lookup.
bool HelpViewer::hasAnchor(const QString& anchor) const
{
    const QTextDocument* doc = m_browser->document();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().anchorNames().contains(anchor))
                return true;
        }
    }
    return false;
}

// Searches onward from the text cursor. A hit becomes the selection, so repeating the search moves
// to the following match.
void HelpViewer::findNext()
{
    const QString text = m_search->text();
    m_status->clear();
    if (text.isEmpty())
        return;
    if (m_browser->find(text))
        return;
    // Wrap round to the top once before giving up.
    QTextCursor cursor = m_browser->textCursor();
    cursor.movePosition(QTextCursor::Start);
    // `textCursor` returned a copy, so moving it has no effect on the browser until it is set
    // back. If the second search fails too, the cursor stays at the top.
    m_browser->setTextCursor(cursor);
    if (!m_browser->find(text))
        m_status->setText(u"「%1」は見つかりません。"_s.arg(text));
}

} // namespace kronalo
