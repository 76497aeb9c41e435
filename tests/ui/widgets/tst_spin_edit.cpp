// SPDX-License-Identifier: GPL-3.0-or-later
// The number field's own rules and the colour swatch, without a dialog around them.
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "tests/support/FakePlatform.h"
#include "ui/widgets/ColorSwatch.h"
#include "ui/widgets/SpinEdit.h"

using namespace Qt::Literals::StringLiterals;
using kronalo::BeepKind;
using kronalo::SpinEdit;

// Drives a number field through its text, its value, key and input-method events, a focus-out
// event and its arrow buttons, then checks the text left in it and the beeps the platform
// recorded. Qt Test runs a slot once for each row of the _data slot with the same name, so the
// column names and types there must match what the slot fetches. Each run builds its own field,
// but the fake platform is shared, so the slots that count beeps empty its list first. The colour
// swatch has one slot to itself and needs no platform.
class TestSpinEdit : public QObject {
    Q_OBJECT

private slots:
    void readsTextByIntegerRule_data();
    void readsTextByIntegerRule();
    void setValueClampsOnlyWithRange_data();
    void setValueClampsOnlyWithRange();
    void typing_data();
    void typing();
    void inputMethodCommits_data();
    void inputMethodCommits();
    void focusLossClamps_data();
    void focusLossClamps();
    void arrowButtonsStepAndTakeFocus();
    void swatchKeepsItsColourAndClicks();

private:
    // Outlives every field, since the fields are locals of the slots. The separator typing()
    // writes here stays in force for later slots; its last row leaves a full stop.
    kronalo::test::FakePlatform m_platform;
};

namespace {

// An unranged field (0..0) like the duration fields, or the countdown's 0..10.
struct Range {
    int min;
    int max;
};
const Range kNoRange{0, 0};
const Range kCountdown{0, 10};

// sendEvent delivers at once, so the field need not be shown or hold the focus, and its text can
// be checked as soon as this returns. The event stays owned by this function.
void sendFocusOut(QWidget& w)
{
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(&w, &out);
}

} // namespace

// Lets Range travel through the QVariant-based test table. The macro specialises a Qt template, so
// it has to stand at global scope, outside the unnamed namespace, and ahead of the first
// addColumn<Range>.
Q_DECLARE_METATYPE(Range)

void TestSpinEdit::readsTextByIntegerRule_data()
{
    QTest::addColumn<Range>("range");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");

    QTest::addRow("decimal") << kCountdown << u"7"_s << 7;
    QTest::addRow("out of range reads as typed") << kCountdown << u"15"_s << 15;
    QTest::addRow("dollar hex") << kCountdown << u"$A"_s << 10;
    QTest::addRow("0x hex") << kCountdown << u"0x0A"_s << 10;
    QTest::addRow("leading spaces") << kNoRange << u"  5"_s << 5;
    // $FFFFFFFF is 4294967295 unsigned; the same 32 bits taken as a signed int are -1.
    QTest::addRow("32-bit hex pattern is signed") << kNoRange << u"$FFFFFFFF"_s << -1;
    QTest::addRow("lone minus reads as minimum") << kNoRange << u"-"_s << 0;
    QTest::addRow("decimal separator breaks the rule") << kCountdown << u"1.5"_s << 0;
    QTest::addRow("trailing blank breaks the rule") << kCountdown << u"5 "_s << 0;
    // The only row here with a minimum other than 0, so it alone tells falling back to the minimum
    // from falling back to plain zero.
    QTest::addRow("empty reads as minimum") << Range{3, 9} << QString() << 3;
    // One past the largest int, 2147483647. Unlike the hex pattern above, a decimal does not wrap
    // but counts as unreadable.
    QTest::addRow("too big for 32 bits") << kNoRange << u"2147483648"_s << 0;
    // Reading accepts these digits but leaves them full-width in the text, whereas an input-method
    // commit turns them into ASCII.
    QTest::addRow("full-width digits, pasted") << kCountdown << u"１０"_s << 10;
    QTest::addRow("full-width sign") << kNoRange << u"－５"_s << -5;
}

void TestSpinEdit::readsTextByIntegerRule()
{
    QFETCH(Range, range);
    QFETCH(QString, text);
    QFETCH(int, value);
    SpinEdit field(m_platform);
    field.setRange(range.min, range.max);
    field.setText(text);
    QCOMPARE(field.value(), value);
    QCOMPARE(field.text(), text); // reading never rewrites the text
}

void TestSpinEdit::setValueClampsOnlyWithRange_data()
{
    QTest::addColumn<Range>("range");
    // 64 bits wide so that a value beyond int reaches setValue() uncut.
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("text");

    QTest::addRow("countdown above maximum") << kCountdown << qint64{15} << u"10"_s;
    QTest::addRow("countdown below minimum") << kCountdown << qint64{-2} << u"0"_s;
    QTest::addRow("no range keeps negative") << kNoRange << qint64{-2} << u"-2"_s;
    QTest::addRow("no range keeps large") << kNoRange << qint64{1193} << u"1193"_s;
    // 2147483648 is 2^31, which wraps to the lowest int, -2147483648.
    QTest::addRow("no range wraps past 32 bits") << kNoRange << qint64{2147483648LL} << u"-2147483648"_s;
}

void TestSpinEdit::setValueClampsOnlyWithRange()
{
    QFETCH(Range, range);
    QFETCH(qint64, value);
    QFETCH(QString, text);
    SpinEdit field(m_platform);
    field.setRange(range.min, range.max);
    field.setValue(value);
    QCOMPARE(field.text(), text);
}

void TestSpinEdit::typing_data()
{
    QTest::addColumn<Range>("range");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("decimal");
    QTest::addColumn<QTestEventList>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("beeps");

    // Both helpers only record the keys; typing() replays them on its own field through
    // simulate().
    auto typed = [](const QString& s) {
        QTestEventList keys;
        keys.addKeyClicks(s);
        return keys;
    };
    auto key = [](Qt::Key k) {
        QTestEventList keys;
        keys.addKeyClick(k);
        return keys;
    };

    QTest::addRow("digits") << kCountdown << QString() << u"."_s << typed(u"7"_s) << u"7"_s << 0;
    QTest::addRow("out of range stays while focused")
        << kCountdown << QString() << u"."_s << typed(u"15"_s) << u"15"_s << 0;
    // Characters are judged one by one, not as a whole number, so a sign following a sign is let
    // in.
    QTest::addRow("signs") << kNoRange << QString() << u"."_s << typed(u"+-3"_s) << u"+-3"_s << 0;
    QTest::addRow("letter refused with a beep") << kNoRange << QString() << u"."_s << typed(u"1a2"_s) << u"12"_s << 1;
    // Each refused key beeps once: $ and x give two. Text set from code may hold these prefixes,
    // as the reading rows show.
    QTest::addRow("hex prefixes refused") << kNoRange << QString() << u"."_s << typed(u"$x"_s) << QString() << 2;
    QTest::addRow("space refused") << kNoRange << QString() << u"."_s << typed(u" "_s) << QString() << 1;
    QTest::addRow("locale decimal point") << kNoRange << QString() << u"."_s << typed(u"1."_s) << u"1."_s << 0;
    QTest::addRow("locale decimal comma") << kNoRange << QString() << u","_s << typed(u"1,"_s) << u"1,"_s << 0;
    QTest::addRow("other locale's separator refused")
        << kNoRange << QString() << u","_s << typed(u"1."_s) << u"1"_s << 1;
    QTest::addRow("backspace is a control key")
        << kNoRange << u"12"_s << u"."_s << key(Qt::Key_Backspace) << u"1"_s << 0;
    QTest::addRow("up steps") << kNoRange << u"5"_s << u"."_s << key(Qt::Key_Up) << u"6"_s << 0;
    QTest::addRow("down below zero without range") << kNoRange << u"0"_s << u"."_s << key(Qt::Key_Down) << u"-1"_s << 0;
    QTest::addRow("up stops at maximum") << kCountdown << u"10"_s << u"."_s << key(Qt::Key_Up) << u"10"_s << 0;
    QTest::addRow("down stops at minimum") << kCountdown << u"0"_s << u"."_s << key(Qt::Key_Down) << u"0"_s << 0;
    // A lone minus reads as the minimum, 0, and one step up from there gives 1.
    QTest::addRow("up from unreadable text starts at minimum")
        << kCountdown << u"-"_s << u"."_s << key(Qt::Key_Up) << u"1"_s << 0;
    QTest::addRow("up from out of range clamps") << kCountdown << u"15"_s << u"."_s << key(Qt::Key_Up) << u"10"_s << 0;
}

void TestSpinEdit::typing()
{
    QFETCH(Range, range);
    QFETCH(QString, start);
    QFETCH(QString, decimal);
    QFETCH(QTestEventList, keys);
    QFETCH(QString, text);
    QFETCH(int, beeps);

    m_platform.beeps.clear();
    // Set before the field is built, so the row's separator holds from the start.
    m_platform.regional.decimalSeparator = decimal.toStdString();
    SpinEdit field(m_platform);
    field.setRange(range.min, range.max);
    field.setText(start);
    field.end(false);
    // Attached after the starting text is in place, so that only changes made by the keys are
    // recorded.
    QSignalSpy changed(&field, &SpinEdit::changed);
    keys.simulate(&field);

    QCOMPARE(field.text(), text);
    QCOMPARE(static_cast<int>(m_platform.beeps.size()), beeps);
    for (BeepKind kind : m_platform.beeps)
        QCOMPARE(kind, BeepKind::Ok);
    // The signal must come exactly when the text ends up different: a refused key, or Up at the
    // maximum of 10, must stay silent.
    QCOMPARE(changed.isEmpty(), text == start);
}

// What an input method left on commits: full-width digits arrive as ASCII, and
// a commit holding a character the keys would refuse is refused with a beep.
void TestSpinEdit::inputMethodCommits_data()
{
    QTest::addColumn<QString>("commit");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("beeps");
    QTest::addRow("ascii") << u"15"_s << u"115"_s << 0;
    QTest::addRow("full-width digits") << u"１５"_s << u"115"_s << 0;
    QTest::addRow("full-width sign") << u"－"_s << u"1-"_s << 0;
    // Three characters in one commit give one beep, because the commit is refused as a whole;
    // typed keys beep one by one.
    QTest::addRow("kana refused") << u"じゅう"_s << u"1"_s << 1;
    QTest::addRow("full-width letter refused") << u"ｘ"_s << u"1"_s << 1;
}

void TestSpinEdit::inputMethodCommits()
{
    QFETCH(QString, commit);
    QFETCH(QString, text);
    QFETCH(int, beeps);
    m_platform.beeps.clear();
    SpinEdit field(m_platform);
    field.setText(u"1"_s);
    field.end(false);

    QInputMethodEvent preedit(commit, {});
    QCoreApplication::sendEvent(&field, &preedit);
    QCOMPARE(field.text(), u"1"_s); // a pre-edit is no part of the text yet
    QInputMethodEvent committed;
    committed.setCommitString(commit);
    QCoreApplication::sendEvent(&field, &committed);
    QCOMPARE(field.text(), text);
    // Counts over both events, so a pre-edit that beeped would also fail here.
    QCOMPARE(static_cast<int>(m_platform.beeps.size()), beeps);
    QVERIFY(field.inputMethodQuery(Qt::ImSurroundingText).toString() == text); // no pre-edit left shown
}

void TestSpinEdit::focusLossClamps_data()
{
    QTest::addColumn<Range>("range");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("after");

    QTest::addRow("above maximum") << kCountdown << u"15"_s << u"10"_s;
    QTest::addRow("below minimum") << kCountdown << u"-3"_s << u"0"_s;
    // 0x0B is 11, above 10, so the clamp replaces the hex text with decimal digits.
    QTest::addRow("hex above maximum") << kCountdown << u"0x0B"_s << u"10"_s;
    QTest::addRow("hex in range stays as typed") << kCountdown << u"$A"_s << u"$A"_s;
    QTest::addRow("in range stays") << kCountdown << u"7"_s << u"7"_s;
    // value() would give 0 for this text, yet losing focus must not write that 0 over it.
    QTest::addRow("unreadable stays") << kCountdown << u"1.5"_s << u"1.5"_s;
    QTest::addRow("no range keeps anything") << kNoRange << u"1500"_s << u"1500"_s;
}

void TestSpinEdit::focusLossClamps()
{
    QFETCH(Range, range);
    QFETCH(QString, typed);
    QFETCH(QString, after);
    SpinEdit field(m_platform);
    field.setRange(range.min, range.max);
    field.setText(typed);
    sendFocusOut(field);
    QCOMPARE(field.text(), after);
}

void TestSpinEdit::arrowButtonsStepAndTakeFocus()
{
    QWidget window;
    auto* other = new QLineEdit(&window);
    auto* field = new SpinEdit(m_platform, &window);
    field->setRange(0, 10);
    field->setValue(9);
    window.show();
    window.activateWindow();
    // A widget has keyboard focus only while its window is active, so the focus checks below
    // depend on this wait.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Parks the focus elsewhere, so that finding it in the field later proves the click moved it.
    other->setFocus();
    QVERIFY(!field->hasFocus());

    // The button itself must not take the focus; the click has to bring it to the field.
    QCOMPARE(field->upButton()->focusPolicy(), Qt::NoFocus);
    QTest::mouseClick(field->upButton(), Qt::LeftButton);
    QVERIFY(field->hasFocus());
    QCOMPARE(field->text(), u"10"_s);
    QTest::mouseClick(field->upButton(), Qt::LeftButton);
    QCOMPARE(field->text(), u"10"_s); // the countdown stops at its maximum
    // The click refused at 10 leaves nothing stored up: a single step down gives 9.
    QTest::mouseClick(field->downButton(), Qt::LeftButton);
    QCOMPARE(field->text(), u"9"_s);

    // Holding a button repeats after 400 ms, then every 100 ms.
    QVERIFY(field->upButton()->autoRepeat());
    QCOMPARE(field->upButton()->autoRepeatDelay(), 400);
    QCOMPARE(field->upButton()->autoRepeatInterval(), 100);
    // The buttons sit inside the field's right edge.
    QVERIFY(field->rect().contains(field->upButton()->geometry()));
    QVERIFY(field->rect().contains(field->downButton()->geometry()));
}

void TestSpinEdit::swatchKeepsItsColourAndClicks()
{
    // Inside a window painted in the button face, as the dialogs are.
    QWidget window;
    window.setBackgroundRole(QPalette::Button);
    // The window owns the swatch and deletes it, so the reference must not be used after the
    // window is gone.
    auto& swatch = *new kronalo::ColorSwatch(&window);
    swatch.resize(65, 17);
    swatch.setColor(kronalo::clWindowText); // a system colour passes through unchanged
    QCOMPARE(swatch.color(), kronalo::clWindowText);
    // The low byte is red, so 0x0000FF must paint as QColor(255, 0, 0), not as blue.
    swatch.setColor(0x0000FF);
    // At 65 by 17 the point (32, 8) is the centre, clear of the one-pixel frame. grab() renders
    // the widget without the window being shown.
    QCOMPARE(swatch.grab().toImage().pixelColor(32, 8), QColor(255, 0, 0));
    QCOMPARE(swatch.frameShape(), QFrame::Panel);
    QCOMPARE(swatch.frameShadow(), QFrame::Raised);
    QCOMPARE(swatch.lineWidth(), 1);

    QSignalSpy clicked(&swatch, &kronalo::ColorSwatch::clicked);
    QTest::mouseClick(&swatch, Qt::LeftButton);
    QTest::mouseClick(&swatch, Qt::RightButton);
    // Either mouse button counts as a click but the space bar does not, hence two signals from
    // three inputs.
    QTest::keyClick(&swatch, Qt::Key_Space);
    QCOMPARE(clicked.count(), 2);
}

QTEST_MAIN(TestSpinEdit)
#include "tst_spin_edit.moc"
