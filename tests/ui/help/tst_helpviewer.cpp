// SPDX-License-Identifier: GPL-3.0-or-later
// The help viewer finds the places the program asks for, and the help document
// holds every place it links to.
#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

#include "ui/help/HelpViewer.h"

using namespace Qt::Literals::StringLiterals;
using kronalo::HelpCommand;
using kronalo::HelpViewer;

// Opens a HelpViewer with a file name, a command and a number, then finds its child widgets by
// object name and checks the address, scroll position and status text that result. Each test
// builds its own viewer, so history and search state never pass from one to another. Position
// checks go through anchorTop and anchorInView, which measure the laid-out document instead of
// relying on the address alone. The link test works on the HTML source as text and compares ids
// with links.
Q_DECLARE_METATYPE(kronalo::HelpCommand)

namespace {

QTextBrowser* browserOf(HelpViewer& viewer)
{
    // The lookup depends on the object name: findChild returns null once the viewer's browser is
    // called something else.
    return viewer.findChild<QTextBrowser*>(u"browser"_s);
}

QString statusOf(HelpViewer& viewer)
{
    return viewer.findChild<QLabel*>(u"statusLabel"_s)->text();
}

// The document's vertical position of the block that carries the anchor, or -1.
qreal anchorTop(QTextBrowser* browser, const QString& anchor)
{
    // Named anchors sit in the character format of text fragments, not on the block, so each
    // fragment of each block is looked at until the first match.
    QTextDocument* doc = browser->document();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            // A fragment can carry several names. The list compares whole names, so asking for
            // "topic1" does not match "topic18".
            if (it.fragment().charFormat().anchorNames().contains(anchor))
                return doc->documentLayout()->blockBoundingRect(block).top();
        }
    }
    // Negative marks a missing anchor; callers test the sign before they use the value as a
    // position.
    return -1;
}

// The anchor exists and its heading lies inside the visible part of the browser.
bool anchorInView(QTextBrowser* browser, const QString& anchor)
{
    const qreal top = anchorTop(browser, anchor);
    const int scroll = browser->verticalScrollBar()->value();
    // With scroll 1000 and a viewport 400 high, tops from 999 up to but not including 1400 pass.
    // The one pixel of slack covers a fractional top against a whole-number scroll value. The test
    // for top >= 0 must stay: at scroll 0 a missing anchor's -1 would otherwise count as in view.
    return top >= 0 && top >= scroll - 1 && top < scroll + browser->viewport()->height();
}

QString documentText()
{
    // The path names a compiled-in resource, so it opens only when that resource is registered.
    // Failure gives an empty string, which the caller has to check.
    QFile file(u":/help/Horolet.html"_s);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Returns group 1 of each match in text order, with duplicates kept, so the pattern needs a
// capture group around the wanted part.
QStringList capturedAll(const QString& text, const QString& pattern)
{
    QStringList found;
    auto it = QRegularExpression(pattern).globalMatch(text);
    while (it.hasNext())
        found << it.next().captured(1);
    return found;
}

// Drops duplicates, for callers that only ask whether a name occurs; use capturedAll where repeats
// matter.
QSet<QString> captured(const QString& text, const QString& pattern)
{
    const QStringList all = capturedAll(text, pattern);
    return QSet<QString>(all.cbegin(), all.cend());
}

} // namespace

class TestHelpViewer : public QObject {
    Q_OBJECT

private slots:
    void opensAtRequestedPlace_data();
    void opensAtRequestedPlace();
    void repeatedRequestScrollsBackToTopic();
    void backAndForwardRetraceTopics();
    void unknownFileShowsMessageAndRecovers_data();
    void unknownFileShowsMessageAndRecovers();
    void searchFindsNextWrapsAndReportsMissing();
    void documentLinksAndTopicsResolve();
    void escapeClosesTheViewer_data();
    void escapeClosesTheViewer();
};

void TestHelpViewer::opensAtRequestedPlace_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<HelpCommand>("command");
    QTest::addColumn<int>("data");
    QTest::addColumn<QString>("anchor");
    // True when the status label must carry a message as well.
    QTest::addColumn<bool>("noted");

    QTest::addRow("basic settings page") << u"Horolet.hlp"_s << HelpCommand::Context << 18 << u"topic18"_s << false;
    QTest::addRow("chime page") << u"Horolet.hlp"_s << HelpCommand::Context << 19 << u"topic19"_s << false;
    QTest::addRow("contents from the About box")
        << u"Horolet.hlp"_s << HelpCommand::Contents << 1 << u"contents"_s << false;
    // The file name has to match whatever its letter case.
    QTest::addRow("name in other letter case")
        << u"HOROLET.HLP"_s << HelpCommand::Context << 19 << u"topic19"_s << false;
    QTest::addRow("F1 in the main window") << u"Horolet.hlp"_s << HelpCommand::Context << 2 << u"topic2"_s << false;
    QTest::addRow("F1 in the countdown") << u"Horolet.hlp"_s << HelpCommand::Context << 4 << u"topic4"_s << false;
    QTest::addRow("F1 in the notice") << u"Horolet.hlp"_s << HelpCommand::Context << 5 << u"topic5"_s << false;
    QTest::addRow("F1 in the chime editor") << u"Horolet.hlp"_s << HelpCommand::Context << 12 << u"topic12"_s << false;
    QTest::addRow("F1 in the About box") << u"Horolet.hlp"_s << HelpCommand::Context << 16 << u"topic16"_s << false;
    // No topic 7 is found, so the viewer shows the contents and says so in the status label; this
    // is the one row that expects a message.
    QTest::addRow("unknown topic falls back to contents")
        << u"Horolet.hlp"_s << HelpCommand::Context << 7 << u"contents"_s << true;
}

void TestHelpViewer::opensAtRequestedPlace()
{
    QFETCH(QString, file);
    QFETCH(HelpCommand, command);
    QFETCH(int, data);
    QFETCH(QString, anchor);
    QFETCH(bool, noted);

    HelpViewer viewer;
    viewer.open(file.toStdString(), command, data);
    // Scroll positions mean little before the window is exposed and laid out, so the wait comes
    // before the checks.
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));

    QVERIFY(viewer.isVisible());
    QCOMPARE(viewer.windowModality(), Qt::NonModal);
    QTextBrowser* browser = browserOf(viewer);
    // The address is compared at once, while the scroll position below is retried because it can
    // settle later.
    QCOMPARE(browser->source().fragment(), anchor);
    QTRY_VERIFY(anchorInView(browser, anchor));
    QCOMPARE(statusOf(viewer).isEmpty(), !noted);
}

void TestHelpViewer::repeatedRequestScrollsBackToTopic()
{
    HelpViewer viewer;
    viewer.open("Horolet.hlp", HelpCommand::Context, 19);
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    QTextBrowser* browser = browserOf(viewer);
    QTRY_VERIFY(anchorInView(browser, u"topic19"_s));

    // The user scrolls away; the dialog's help button asks for the same topic again.
    browser->verticalScrollBar()->setValue(0);
    // Proves that topic19 is out of sight at the top. If it were visible there, the last check
    // would pass without any scrolling.
    QVERIFY(!anchorInView(browser, u"topic19"_s));
    // The address already ends in topic19, so a viewer that reacted only to a changed address
    // would stay at the top.
    viewer.open("Horolet.hlp", HelpCommand::Context, 19);
    QTRY_VERIFY(anchorInView(browser, u"topic19"_s));
}

void TestHelpViewer::backAndForwardRetraceTopics()
{
    HelpViewer viewer;
    viewer.open("Horolet.hlp", HelpCommand::Context, 18);
    // The second request adds a step to the history: there is one place to go back to and nothing
    // ahead yet.
    viewer.open("Horolet.hlp", HelpCommand::Context, 19);
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    QTextBrowser* browser = browserOf(viewer);
    auto* back = viewer.findChild<QPushButton*>(u"backButton"_s);
    auto* forward = viewer.findChild<QPushButton*>(u"forwardButton"_s);
    QVERIFY(back->isEnabled());
    QVERIFY(!forward->isEnabled());

    QTest::mouseClick(back, Qt::LeftButton);
    QCOMPARE(browser->source().fragment(), u"topic18"_s);
    QTRY_VERIFY(anchorInView(browser, u"topic18"_s));
    QVERIFY(forward->isEnabled());

    QTest::mouseClick(forward, Qt::LeftButton);
    QCOMPARE(browser->source().fragment(), u"topic19"_s);
    QTRY_VERIFY(anchorInView(browser, u"topic19"_s));
}

void TestHelpViewer::unknownFileShowsMessageAndRecovers_data()
{
    QTest::addColumn<QString>("file");
    QTest::addRow("another help file") << u"Other.hlp"_s;
    // Only the bare name is accepted; a path ending in the right name must fail too.
    QTest::addRow("the right name inside a folder") << u"/usr/share/help/Horolet.hlp"_s;
    QTest::addRow("empty name") << QString();
}

void TestHelpViewer::unknownFileShowsMessageAndRecovers()
{
    QFETCH(QString, file);
    HelpViewer viewer;
    // A good page is loaded first, so the test can show that the failed request replaces it.
    viewer.open("Horolet.hlp", HelpCommand::Context, 18);
    viewer.open(file.toStdString(), HelpCommand::Context, 18);
    QVERIFY(viewer.isVisible());
    QTextBrowser* browser = browserOf(viewer);
    QVERIFY(!statusOf(viewer).isEmpty());
    // The message quotes the requested name as given, so an empty name still shows the empty
    // brackets.
    QVERIFY(browser->toPlainText().contains(u"「%1」"_s.arg(file)));
    // Topic18 must be gone from the document, not merely scrolled out of view.
    QVERIFY(anchorTop(browser, u"topic18"_s) < 0);

    // The next good request loads the document again.
    viewer.open("Horolet.hlp", HelpCommand::Contents, 1);
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    // A successful request also clears the message left by the failed one.
    QVERIFY(statusOf(viewer).isEmpty());
    QTRY_VERIFY(anchorInView(browser, u"contents"_s));
}

void TestHelpViewer::searchFindsNextWrapsAndReportsMissing()
{
    HelpViewer viewer;
    viewer.open("Horolet.hlp", HelpCommand::Contents, 1);
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    QTextBrowser* browser = browserOf(viewer);
    auto* field = viewer.findChild<QLineEdit*>(u"searchField"_s);
    auto* next = viewer.findChild<QPushButton*>(u"findNextButton"_s);

    const QString term = u"データファイル"_s;
    const int count = browser->toPlainText().count(term);
    // With a single occurrence the next step would select the same place, and the check for a
    // later position could not hold.
    QVERIFY(count >= 2);
    field->setText(term);
    QTest::keyClick(field, Qt::Key_Return);
    // Kept as the place the search must come back to after wrapping.
    const int first = browser->textCursor().selectionStart();
    QCOMPARE(browser->textCursor().selectedText(), term);

    QTest::mouseClick(next, Qt::LeftButton);
    QVERIFY(browser->textCursor().selectionStart() > first);

    // Past the last occurrence the search starts again from the top.
    for (int i = 2; i < count; ++i)
        QTest::mouseClick(next, Qt::LeftButton);
    // Return found the first occurrence, the first click the second, and the loop makes count - 2
    // more clicks to reach the last. With count 4 the loop runs for i = 2 and 3, and this click is
    // the one that wraps.
    QTest::mouseClick(next, Qt::LeftButton);
    QCOMPARE(browser->textCursor().selectionStart(), first);
    // Wrapping is not reported as a failed search.
    QVERIFY(statusOf(viewer).isEmpty());

    field->setText(u"存在しない語句xyz"_s);
    QTest::keyClick(field, Qt::Key_Return);
    QVERIFY(statusOf(viewer).contains(u"存在しない語句xyz"_s));
}

void TestHelpViewer::documentLinksAndTopicsResolve()
{
    HelpViewer viewer; // embeds the document
    const QString html = documentText();
    QVERIFY(!html.isEmpty());

    // The word boundary keeps an attribute whose name merely ends in the letters "id", such as
    // "grid", from matching.
    const QStringList idList = capturedAll(html, u"\\bid=\"([^\"]+)\""_s);
    const QSet<QString> ids(idList.cbegin(), idList.cend());
    // The set drops repeats, so three ids with one used twice give sizes 2 and 3 and fail.
    QCOMPARE(ids.size(), idList.size()); // no id used twice

    // The places the program asks for.
    for (const QString& topic : {u"contents"_s, u"topic18"_s, u"topic19"_s})
        QVERIFY2(ids.contains(topic), qPrintable(topic));

    // Every internal link lands somewhere.
    const QSet<QString> links = captured(html, u"href=\"#([^\"]*)\""_s);
    // An empty set would let the loop below pass without checking a link. The link pattern also
    // captures a bare "#" as an empty name, which fails because an id needs at least one
    // character.
    QVERIFY(!links.isEmpty());
    for (const QString& link : links)
        QVERIFY2(ids.contains(link), qPrintable(u"#"_s + link));

    // The contents list reaches every section.
    const int listStart = html.indexOf(u"<ol>"_s);
    // The search starts at the opening tag, so an earlier closing tag is not taken for this list's
    // end.
    const int listEnd = html.indexOf(u"</ol>"_s, listStart);
    QVERIFY(listStart > 0 && listEnd > listStart);
    // Only links inside the first ordered list count; a section linked from elsewhere but missing
    // from the list fails.
    const QSet<QString> listed = captured(html.mid(listStart, listEnd - listStart), u"href=\"#([^\"]*)\""_s);
    const QSet<QString> sections = captured(html, u"<h2 id=\"([^\"]+)\""_s);
    // A minimum keeps the loop from passing on few or no headings if the markup stops matching the
    // pattern.
    QVERIFY(sections.size() >= 10);
    for (const QString& section : sections)
        QVERIFY2(listed.contains(section), qPrintable(section));
}

void TestHelpViewer::escapeClosesTheViewer_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addRow("in the text") << u"browser"_s;
    QTest::addRow("in the search field") << u"searchField"_s;
}

void TestHelpViewer::escapeClosesTheViewer()
{
    QFETCH(QString, focus);
    HelpViewer viewer;
    viewer.open("Horolet.hlp", HelpCommand::Context, 19);
    // Waits for an active window, not just an exposed one, because setFocus takes effect only in
    // the active window.
    QVERIFY(QTest::qWaitForWindowActive(&viewer));
    auto* target = viewer.findChild<QWidget*>(focus);
    target->setFocus();
    // The key goes to the focused child, not to the window, so the test fails if the browser or
    // the search field keeps Escape to itself.
    QTest::keyClick(target, Qt::Key_Escape);
    QVERIFY(!viewer.isVisible());

    // The next request shows it again at the topic asked for.
    viewer.open("Horolet.hlp", HelpCommand::Context, 18);
    QVERIFY(viewer.isVisible());
    QCOMPARE(browserOf(viewer)->source().fragment(), u"topic18"_s);
}

QTEST_MAIN(TestHelpViewer)
#include "tst_helpviewer.moc"
