// SPDX-License-Identifier: GPL-3.0-or-later
// The settings dialog and the chime entry editor on a real engine with a fake
// platform and main window. Modal windows are answered with whenModal: whatever
// a step leaves open is closed, so no test can hang.
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include "core/timing/FormatElapsed.h"
#include "core/timing/MainEngine.h"
#include "platform/qt/QtTranslations.h"
#include "tests/support/FakeMainView.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/ModalDialog.h"
#include "ui/AddMes/AddMes.h"
#include "ui/AlSetDlg/AlSetDlg.h"
#include "ui/ProgramWindows.h"
#include "ui/shared/Colors.h"
#include "ui/widgets/ColorSwatch.h"
#include "ui/widgets/SpinEdit.h"

using namespace Qt::Literals::StringLiterals;
using kronalo::BeepKind;
using kronalo::ColorSwatch;
using kronalo::SpinEdit;
using kronalo::TAlarmSetDlg;
using kronalo::TColor;
using kronalo::TF_AddMes;
using kronalo::test::whenModal;

namespace {

// "テスト" in Shift-JIS, as a data file from an older system holds it.
const std::string kSjisMessage = "\x83\x65\x83\x58\x83\x67";

// Looks through the whole tree below parent, so ED_Alarm is found straight from the dialog
// although it sits in GroupBox1 on a page. The result is null when no object of type T has that
// name. Names such as Label1 and Button1 occur in both windows, so the caller must pass the window
// it means.
template<class T = QWidget>
T* child(const QObject* parent, const QString& name)
{
    return parent->findChild<T*>(name);
}

// What a user does in the file dialog: types a full path into its name field and confirms.
void typeFileName(QFileDialog* d, const QString& path)
{
    // fileNameEdit is the object name that Qt's own file dialog gives its name field. A native
    // chooser has no such child, and the check below would then fail.
    auto* name = d->findChild<QLineEdit*>(u"fileNameEdit"_s);
    // On failure this leaves only this function. The chooser is then still open, and whenModal
    // rejects it.
    QVERIFY(name);
    name->setText(path);
    // QFileDialog declares accept() protected while QDialog has it public. The call is virtual, so
    // QFileDialog's own version still runs and takes up the typed name.
    static_cast<QDialog*>(d)->accept();
}

// What one control must look like. controls_data() fills one per row, and controls() compares it
// with the real widget.
struct Geometry {
    // Object name of the window to search: F_AddMes means the entry editor, anything else the
    // settings dialog.
    QString window;
    // Object name of the direct parent, the widget that rect is measured from.
    QString parent;
    // Position within the parent and size, in pixels.
    QRect rect;
    // Empty for controls that show no text of their own, such as edit fields, the list and the
    // colour swatches.
    QString caption;
};

} // namespace

Q_DECLARE_METATYPE(std::string)

class TestSettingsDialog : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs init() before and cleanup() after each test function, and for each data row
    // separately, so no row sees what an earlier one changed.
    void init();
    void cleanup();

    // Qt Test pairs functions by name: controls_data() fills a table, then controls() runs once
    // for each row of it.
    void controls_data();
    void controls();
    void windows();
    void tabOrder();
    void creation_data();
    void creation();
    void firstOkWithNothingChanged();
    void closingGivesResult_data();
    void closingGivesResult();
    void cancelKeepsWhatIsNotReloaded();
    void alarmBoxGovernsForceStop();
    void alarmDurationWraps_data();
    void alarmDurationWraps();
    void numberFieldsInDialog_data();
    void numberFieldsInDialog();
    void countdownFromState_data();
    void countdownFromState();
    void helpTopicFollowsPage_data();
    void helpTopicFollowsPage();
    void soundTests_data();
    void soundTests();
    void browseOffersItsOwnFilter_data();
    void browseOffersItsOwnFilter();
    void browseRemembersFileAndFilter();
    void colourSwatches_data();
    void colourSwatches();
    void choosersSpeakJapanese();

    void addEntry_data();
    void addEntry();
    void unreadableTimeKeepsEditorOpen_data();
    void unreadableTimeKeepsEditorOpen();
    void editEntry_data();
    void editEntry();
    void cancelledEditNeedsNewSelection();
    void deleteOneOfTwoIdenticalRows();
    void legacyEncodedTextsSurviveEdits();
    void editorClosing_data();
    void editorClosing();
    void editorFocusReturnsWhereItWas();
    void textFieldsHoldOneLine_data();
    void textFieldsHoldOneLine();
    void lineBreaksNeverReachTheFiles();
    void longTextsSurviveAnEdit();

private:
    QStringList rows() const;
    std::vector<std::string> rowBytes() const;
    void selectRow(int row);
    // Blocks in the dialog's own event loop until it closes, so whenModal must be set up before
    // this call. Gives 1 for OK and 2 for the other ways of closing.
    int execute() { return m_dlg->Execute(); }

    // Each object below is built on earlier ones: the engine on the platform and the view, the
    // editor and the dialog on the engine. Members are destroyed in reverse order, which keeps the
    // windows from outliving what they refer to.
    std::unique_ptr<kronalo::test::FakePlatform> m_platform;
    std::unique_ptr<kronalo::test::FakeMainView> m_view;
    std::unique_ptr<kronalo::MainEngine> m_engine;
    std::unique_ptr<TF_AddMes> m_editor;
    std::unique_ptr<TAlarmSetDlg> m_dlg;
};

// Builds the objects from the bottom up and fills the engine's state before the dialog exists,
// because the dialog's constructor already reads the paths and the chime setting from it.
void TestSettingsDialog::init()
{
    // cleanup() leaves the platform and the view of the previous test alive. They are replaced
    // here, when no engine or window refers to them any more.
    m_platform = std::make_unique<kronalo::test::FakePlatform>();
    m_view = std::make_unique<kronalo::test::FakeMainView>();
    m_engine = std::make_unique<kronalo::MainEngine>(*m_platform, *m_view);
    // Comes before the editor is built, which is handed the engine's regional settings.
    m_engine->refreshRegionalSettings();
    kronalo::MainState& s = m_engine->state();
    s.ChimeEnabled = true;
    s.ChimeWave = "/snd/chime.wav";
    s.AlarmWave = "/snd/alarm.wav";
    s.DataFile = "/data/kronalo.dat";
    // Lies within the 0 to 10 that the countdown field allows, so it passes through the dialog
    // unchanged.
    s.CountdownSeconds = 3;
    s.BackColor = kronalo::clGreen;
    s.AlarmColor = kronalo::clRed;
    s.ChimeColor = kronalo::clYellow;
    // Stored out of order on purpose of the checks: row 0 of the list box is 07:00:00=a, while
    // element 0 of the state is 09:00:00=b. A test that mixes up the two orders fails.
    s.ChimeList = {"09:00:00=b", "07:00:00=a"}; // shown sorted
    // The lowest byte is red, so this is red 0x56, green 0x34 and blue 0x12. With three different
    // bytes, swapped channels would show.
    s.FontColor = 0x123456;
    m_editor = std::make_unique<TF_AddMes>(m_engine->regional(), *m_platform);
    // The dialog keeps working on this same state object: tests change the state later and
    // FormShow() picks the changes up.
    m_dlg = std::make_unique<TAlarmSetDlg>(m_engine->state(), *m_platform);
    // Gives the dialog the editor that its add and edit buttons open. Tests that build a dialog of
    // their own and use those buttons make the same call.
    kronalo::attachSettingsPartners(*m_dlg, *m_editor);
}

// The windows go first, since both were built on data inside the engine.
void TestSettingsDialog::cleanup()
{
    m_dlg.reset();
    m_editor.reset();
    m_engine.reset();
}

// The rows as the user reads them, top to bottom, taken from the widget. For the bytes that would
// be handed over, use rowBytes().
QStringList TestSettingsDialog::rows() const
{
    QStringList texts;
    auto* list = child<QListWidget>(m_dlg.get(), u"ListBox1"_s);
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// Presses OK first, because values() is filled only by that step. The call therefore replaces the
// values of an earlier OK, even though the function is const: only the pointer to the dialog is
// const here, not the dialog.
std::vector<std::string> TestSettingsDialog::rowBytes() const
{
    m_dlg->OKBtnClick();
    return m_dlg->values().chimeList;
}

// The row counts in shown order, from 0. Asking for a row that is already current and selected
// changes nothing, so cancelledEditNeedsNewSelection() clicks with the mouse instead.
void TestSettingsDialog::selectRow(int row)
{
    // Selecting through the list's selection model is what a click or an arrow key does.
    child<QListWidget>(m_dlg.get(), u"ListBox1"_s)->setCurrentRow(row);
}

// ------------------------------------------------------------------ layout

void TestSettingsDialog::controls_data()
{
    // The columns must match, in order and type, what the row helper below streams in, and the
    // names must match the QFETCH lines in controls().
    QTest::addColumn<QString>("name");
    QTest::addColumn<Geometry>("geometry");

    const QString dlg = u"AlarmSetDlg"_s;
    const QString ed = u"F_AddMes"_s;
    // Names the data row after window and control, as in "F_AddMes Label1". The window is needed
    // because Label1, Label2, Button1 and Button2 exist in both.
    auto row = [](const QString& window, const char* name, const char* parent, QRect r, const QString& caption) {
        QTest::addRow("%s %s", qPrintable(window), name)
            << QString::fromLatin1(name) << Geometry{window, QString::fromLatin1(parent), r, caption};
    };
    // The four numbers are x, y, width and height within the parent. This button ends at 144 + 73
    // = 217, and Cancel starts 3 pixels further at 220.
    row(dlg, "OKBtn", "AlarmSetDlg", {144, 352, 73, 25}, u"OK"_s);
    row(dlg, "CancelBtn", "AlarmSetDlg", {220, 352, 75, 25}, u"キャンセル"_s);
    row(dlg, "PageControl1", "AlarmSetDlg", {8, 0, 377, 345}, {});
    row(dlg, "Button2", "AlarmSetDlg", {304, 352, 75, 25}, u"ヘルプ"_s);

    // From here on the parents are the pages and the group boxes on them, so the coordinates start
    // again at each box's own corner.
    row(dlg, "GroupBox1", "TabSheet1", {16, 21, 345, 204}, u"Kronalo"_s);
    row(dlg, "CheckBox1", "GroupBox1", {8, 20, 129, 17}, u"アラームを使用する"_s);
    row(dlg, "SpinEdit1", "GroupBox1", {24, 96, 38, 21}, {});
    row(dlg, "SpinEdit2", "GroupBox1", {64, 96, 38, 21}, {});
    row(dlg, "SpinEdit3", "GroupBox1", {104, 96, 38, 21}, {});
    row(dlg, "CheckBox2", "GroupBox1", {16, 40, 105, 17}, u"強制的に止める"_s);
    row(dlg, "ED_Alarm", "GroupBox1", {42, 125, 295, 20}, {});
    row(dlg, "BTN_wvAlarm", "GroupBox1", {128, 152, 49, 33}, u"参照"_s);
    // A button with an icon instead of a caption. controls() therefore expects an empty text here
    // but still asks for an accessible name.
    row(dlg, "BitBtn2", "GroupBox1", {184, 152, 33, 33}, {});
    row(dlg, "SE_CountDown", "GroupBox1", {160, 96, 41, 21}, {});
    row(dlg, "CheckBox3", "GroupBox1", {160, 20, 97, 17}, u"最小化で実行"_s);
    row(dlg, "Label1", "GroupBox1", {24, 80, 18, 12}, u"時："_s);
    row(dlg, "Label2", "GroupBox1", {64, 80, 18, 12}, u"分："_s);
    row(dlg, "Label3", "GroupBox1", {104, 80, 18, 12}, u"秒："_s);
    row(dlg, "Label6", "GroupBox1", {160, 80, 30, 12}, u"秒前："_s);
    row(dlg, "Label5", "GroupBox1", {8, 125, 31, 12}, u"Wave"_s);
    row(dlg, "GroupBox3", "TabSheet1", {16, 232, 345, 65}, u"色"_s);
    row(dlg, "Label8", "GroupBox3", {8, 20, 24, 12}, u"背景"_s);
    row(dlg, "Panel1", "GroupBox3", {40, 20, 65, 17}, {});
    row(dlg, "Label9", "GroupBox3", {128, 20, 24, 12}, u"文字"_s);
    row(dlg, "Panel2", "GroupBox3", {160, 20, 65, 17}, {});
    row(dlg, "Label11", "GroupBox3", {8, 44, 24, 12}, u"警告"_s);
    row(dlg, "Panel4", "GroupBox3", {40, 44, 65, 17}, {});
    row(dlg, "Label10", "GroupBox3", {128, 44, 24, 12}, u"時報"_s);
    row(dlg, "Panel3", "GroupBox3", {160, 44, 65, 17}, {});

    // The second page. Its controls have their places from construction, although the page is not
    // the current one.
    row(dlg, "GroupBox2", "TabSheet2", {8, 21, 353, 196}, u"チャイム"_s);
    row(dlg, "CHK_Chime", "GroupBox2", {16, 20, 113, 17}, u"チャイムを鳴らす"_s);
    row(dlg, "ListBox1", "GroupBox2", {64, 72, 217, 113}, {});
    row(dlg, "ed_DataFile", "GroupBox2", {64, 40, 217, 20}, {});
    row(dlg, "Button1", "GroupBox2", {288, 40, 57, 25}, u"参照..."_s);
    row(dlg, "btn_Add", "GroupBox2", {288, 72, 57, 25}, u"追加"_s);
    row(dlg, "btn_Del", "GroupBox2", {288, 104, 57, 25}, u"削除"_s);
    row(dlg, "btn_Edit", "GroupBox2", {288, 136, 57, 25}, u"編集"_s);
    // The caption is in half-width katakana. The comparison is by character, so the full-width
    // spelling would not match.
    row(dlg, "Label7", "GroupBox2", {8, 40, 52, 12}, u"ﾃﾞｰﾀﾌｧｲﾙ"_s);
    row(dlg, "GroupBox4", "TabSheet2", {8, 224, 353, 89}, u"Wave"_s);
    row(dlg, "BitBtn1", "GroupBox4", {304, 48, 33, 33}, {});
    row(dlg, "BTN_wvChime", "GroupBox4", {248, 48, 49, 33}, u"参照"_s);
    row(dlg, "ED_Chime", "GroupBox4", {16, 21, 321, 20}, {});

    // The entry editor. Its controls are direct children of the window, without group boxes.
    row(ed, "Label1", "F_AddMes", {8, 16, 24, 12}, u"時刻"_s);
    row(ed, "Label2", "F_AddMes", {8, 48, 38, 12}, u"ﾒｯｾｰｼﾞ"_s);
    row(ed, "Edit1", "F_AddMes", {48, 16, 169, 20}, {});
    row(ed, "Edit2", "F_AddMes", {48, 48, 169, 20}, {});
    // The blank between the letters is the full-width one, unlike the plain "OK" on the settings
    // dialog.
    row(ed, "Button1", "F_AddMes", {56, 80, 75, 25}, u"O　K"_s);
    row(ed, "Button2", "F_AddMes", {144, 80, 75, 25}, u"キャンセル"_s);
}

Q_DECLARE_METATYPE(Geometry)

void TestSettingsDialog::controls()
{
    QFETCH(QString, name);
    QFETCH(Geometry, geometry);
    // Picks the window before the search, since the same control name can exist in both.
    QWidget* window = geometry.window == u"F_AddMes"_s ? static_cast<QWidget*>(m_editor.get()) : m_dlg.get();
    auto* w = child(window, name);
    // Stops at a missing or renamed control before the pointer is used below.
    QVERIFY(w);
    // The search goes to any depth, so only this line proves that the control sits directly in the
    // expected box or page. It also gives the next check its meaning, as geometry() is relative to
    // that parent.
    QCOMPARE(w->parentWidget()->objectName(), geometry.parent);
    QCOMPARE(w->geometry(), geometry.rect);

    // Stays empty for a widget that is no label, button or group box, which matches the empty
    // caption in its row.
    QString caption;
    if (auto* label = qobject_cast<QLabel*>(w))
        caption = label->text();
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
        caption = button->text();
    else if (auto* box = qobject_cast<QGroupBox*>(w))
        caption = box->title();
    QCOMPARE(caption, geometry.caption);

    // Every control can be named by assistive tools; labels name themselves.
    if (!qobject_cast<QLabel*>(w) && !qobject_cast<QGroupBox*>(w))
        QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(name));
    // The family is the one asked for, whether or not that font is installed. pixelSize() is -1
    // for a font sized in points, so the next line also proves that the size was set in pixels.
    QCOMPARE(w->font().family(), u"IPAPGothic"_s);
    QCOMPARE(w->font().pixelSize(), 12);
}

void TestSettingsDialog::windows()
{
    QCOMPARE(m_dlg->windowTitle(), u"各種設定"_s);
    QCOMPARE(m_dlg->size(), QSize(394, 382));
    QCOMPARE(m_dlg->minimumSize(), m_dlg->maximumSize()); // fixed frame
    auto* pages = child<QTabWidget>(m_dlg.get(), u"PageControl1"_s);
    QCOMPARE(pages->count(), 2);
    QCOMPARE(pages->tabText(0), u"基本設定"_s);
    QCOMPARE(pages->tabText(1), u"チャイム"_s);
    // Ties page 0 to the name that the rows of controls_data() use as a parent.
    QCOMPARE(pages->widget(0)->objectName(), u"TabSheet1"_s);
    QCOMPARE(pages->currentIndex(), 0);
    // Return in a text field presses the default button, which closingGivesResult() relies on.
    QVERIFY(child<QPushButton>(m_dlg.get(), u"OKBtn"_s)->isDefault());
    for (const char* name : {"BitBtn1", "BitBtn2"}) {
        // The note is drawn: black in the middle, see-through in the corner.
        const QImage note = child<QPushButton>(m_dlg.get(), QString::fromLatin1(name))->icon().pixmap(25, 25).toImage();
        // The bottom left pixel of the 25 by 25 drawing.
        QCOMPARE(note.pixelColor(0, 24).alpha(), 0);
        // The point is scaled with the image, as a high-density screen can give more pixels than
        // asked for: at width and height 25 it is (13, 12), at 50 it is (26, 24).
        QCOMPARE(note.pixelColor(note.width() * 13 / 25, note.height() * 12 / 25), QColor(Qt::black));
    }

    QCOMPARE(m_editor->windowTitle(), u"アラームの追加/編集"_s);
    QCOMPARE(m_editor->size(), QSize(224, 106));
    QVERIFY(m_editor->minimumSize() != m_editor->maximumSize()); // sizeable
    QVERIFY(m_editor->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(m_editor->windowFlags() & Qt::WindowMaximizeButtonHint);
    QVERIFY(child<QPushButton>(m_editor.get(), u"Button1"_s)->isDefault());
    // Were Cancel the default, Enter in the time field would give 2, not the 1 that
    // editorClosing() expects.
    QVERIFY(!child<QPushButton>(m_editor.get(), u"Button2"_s)->isDefault());
}

// Walks the focus chain of each window once round. The chain is a ring that also holds widgets of
// no interest here, such as labels and pages, so the walk keeps only expected names and then
// compares their order.
void TestSettingsDialog::tabOrder()
{
    // This order is not the order on screen: ListBox1 comes before ed_DataFile although it stands
    // below it, at y 72 against 40. The help button comes last, although it stands beside OK and
    // Cancel.
    const QStringList expected{u"OKBtn"_s,       u"CancelBtn"_s,    u"PageControl1"_s, u"CheckBox1"_s, u"SpinEdit1"_s,
                               u"SpinEdit2"_s,   u"SpinEdit3"_s,    u"CheckBox2"_s,    u"ED_Alarm"_s,  u"BTN_wvAlarm"_s,
                               u"BitBtn2"_s,     u"SE_CountDown"_s, u"CheckBox3"_s,    u"Panel1"_s,    u"Panel2"_s,
                               u"Panel3"_s,      u"Panel4"_s,       u"CHK_Chime"_s,    u"ListBox1"_s,  u"ed_DataFile"_s,
                               u"Button1"_s,     u"btn_Add"_s,      u"btn_Del"_s,      u"btn_Edit"_s,  u"BitBtn1"_s,
                               u"BTN_wvChime"_s, u"ED_Chime"_s,     u"Button2"_s};
    QStringList chain;
    // The ring has no beginning, so the walk must start at the first expected name. From another
    // widget the same order would come out rotated and not match.
    QWidget* start = child(m_dlg.get(), u"OKBtn"_s);
    QWidget* w = start;
    // The test stands at the end of the loop because w equals start at the beginning too.
    do {
        QString name = w->objectName();
        // Within a tab widget the tab bar takes the keyboard focus, so it counts under the name of
        // the tab widget.
        if (w->parentWidget() && w->parentWidget()->objectName() == u"PageControl1"_s && w->inherits("QTabBar"))
            name = u"PageControl1"_s;
        // The tab widget and its tab bar can both turn up as PageControl1. Only the first counts.
        if (expected.contains(name) && !chain.contains(name))
            chain << name;
        w = w->nextInFocusChain();
    } while (w != start);
    QCOMPARE(chain, expected);

    const QStringList editorExpected{u"Edit1"_s, u"Edit2"_s, u"Button1"_s, u"Button2"_s};
    QStringList editorChain;
    start = child(m_editor.get(), u"Edit1"_s);
    w = start;
    do {
        if (editorExpected.contains(w->objectName()))
            editorChain << w->objectName();
        w = w->nextInFocusChain();
    } while (w != start);
    QCOMPARE(editorChain, editorExpected);
}

// ------------------------------------------------------------------ lifecycle

void TestSettingsDialog::creation_data()
{
    QTest::addColumn<bool>("chimeEnabled");
    QTest::addRow("chimes on") << true;
    QTest::addRow("chimes off") << false;
}

// Builds a second dialog, because the one from init() has already read the state. FormShow() is
// not called, so everything checked here comes from the constructor alone.
void TestSettingsDialog::creation()
{
    QFETCH(bool, chimeEnabled);
    m_engine->state().ChimeEnabled = chimeEnabled;
    // A path outside ASCII, to show that the UTF-8 bytes of the state become readable text in the
    // field.
    m_engine->state().AlarmWave = "/音/アラーム.wav";
    TAlarmSetDlg dlg(m_engine->state(), *m_platform);

    QCOMPARE(child<QCheckBox>(&dlg, u"CHK_Chime"_s)->isChecked(), chimeEnabled);
    // The alarm and force stop boxes start unchecked, and the duration starts at 0 hours, 10
    // minutes, 0 seconds. init() sets none of these in the state.
    QVERIFY(!child<QCheckBox>(&dlg, u"CheckBox1"_s)->isChecked());
    QVERIFY(!child<QCheckBox>(&dlg, u"CheckBox2"_s)->isChecked());
    QVERIFY(!child<QCheckBox>(&dlg, u"CheckBox2"_s)->isEnabled());
    QCOMPARE(child<SpinEdit>(&dlg, u"SpinEdit1"_s)->text(), u"0"_s);
    QCOMPARE(child<SpinEdit>(&dlg, u"SpinEdit2"_s)->text(), u"10"_s);
    QCOMPARE(child<SpinEdit>(&dlg, u"SpinEdit3"_s)->text(), u"0"_s);
    QCOMPARE(child<QLineEdit>(&dlg, u"ED_Chime"_s)->text(), u"/snd/chime.wav"_s);
    QCOMPARE(child<QLineEdit>(&dlg, u"ED_Alarm"_s)->text(), u"/音/アラーム.wav"_s);
    QCOMPARE(child<QLineEdit>(&dlg, u"ed_DataFile"_s)->text(), u"/data/kronalo.dat"_s);
    // Delete and edit act on a selected row, and there is none yet. Adding needs none.
    QVERIFY(!child(&dlg, u"btn_Del"_s)->isEnabled());
    QVERIFY(!child(&dlg, u"btn_Edit"_s)->isEnabled());
    QVERIFY(child(&dlg, u"btn_Add"_s)->isEnabled());
    QVERIFY(!dlg.alarmChecked());
    QVERIFY(!dlg.forceStopChecked());
}

void TestSettingsDialog::firstOkWithNothingChanged()
{
    // Only sets up the answer. The click happens inside execute(), once the dialog is the active
    // modal window.
    whenModal<TAlarmSetDlg>([](TAlarmSetDlg* d) { QTest::mouseClick(child(d, u"OKBtn"_s), Qt::LeftButton); });
    QCOMPARE(execute(), 1);

    const kronalo::DialogValues& v = m_dlg->values();
    // The preset ten minutes in milliseconds: 10 * 60000.
    QCOMPARE(v.alarmDuration, 600000u);
    QVERIFY(!v.alarmChecked);
    QVERIFY(v.chimeChecked);
    QVERIFY(!v.runMinimizedChecked);
    QCOMPARE(v.chimeWave, std::string("/snd/chime.wav"));
    QCOMPARE(v.alarmWave, std::string("/snd/alarm.wav"));
    QCOMPARE(v.dataFile, std::string("/data/kronalo.dat"));
    QCOMPARE(v.countdownSeconds, 3);
    QCOMPARE(v.backColor, kronalo::clGreen);
    QCOMPARE(v.fontColor, TColor{0x123456});
    QCOMPARE(v.chimeColor, kronalo::clYellow);
    QCOMPARE(v.alarmColor, kronalo::clRed);
    // The list is handed over in shown order, not in the order of the state, which starts with
    // 09:00:00.
    QCOMPARE(v.chimeList, (kronalo::ChimeList{"07:00:00=a", "09:00:00=b"}));

    // The apply step is separate from OK: the dialog only collects the values, and the engine acts
    // on them here. The ten minutes reach the main window as a caption, which stays hidden because
    // the alarm box is off.
    m_engine->confirmSettings(v);
    QCOMPARE(m_view->alarmCaption, std::string("Alarm:00:10'00\"00"));
    QVERIFY(!m_view->alarmVisible);
}

void TestSettingsDialog::closingGivesResult_data()
{
    QTest::addColumn<QString>("how");
    // 1 stands for OK, 2 for leaving the dialog in any of the other ways listed.
    QTest::addColumn<int>("result");
    QTest::addRow("OK button") << u"ok"_s << 1;
    QTest::addRow("Enter in a text field") << u"enter text"_s << 1;
    QTest::addRow("Enter in a number field") << u"enter number"_s << 1;
    QTest::addRow("Cancel button") << u"cancel"_s << 2;
    QTest::addRow("Esc") << u"esc"_s << 2;
    QTest::addRow("close box") << u"close"_s << 2;
}

void TestSettingsDialog::closingGivesResult()
{
    QFETCH(QString, how);
    QFETCH(int, result);
    // Runs one way of closing the dialog. The last branch covers the row "close", so a misspelt
    // name in the table would end up there as well.
    whenModal<TAlarmSetDlg>([how](TAlarmSetDlg* d) {
        if (how == u"ok"_s)
            QTest::mouseClick(child(d, u"OKBtn"_s), Qt::LeftButton);
        else if (how == u"enter text"_s)
            QTest::keyClick(child(d, u"ED_Alarm"_s), Qt::Key_Return);
        else if (how == u"enter number"_s)
            QTest::keyClick(child(d, u"SpinEdit2"_s), Qt::Key_Enter);
        else if (how == u"cancel"_s)
            QTest::mouseClick(child(d, u"CancelBtn"_s), Qt::LeftButton);
        else if (how == u"esc"_s)
            QTest::keyClick(d, Qt::Key_Escape);
        else
            d->close();
    });
    // Enter in a text field or a number field must reach the OK button and give 1, just as the
    // click does.
    QCOMPARE(execute(), result);
    QVERIFY(!m_dlg->isVisible());
    // Only OK computes the values handed over; a default record has no duration.
    QCOMPARE(m_dlg->values().alarmDuration, result == 1 ? 600000u : 0u);
}

// Shows the dialog twice. The first time changes every setting and cancels; then the state
// changes, and the second showing must reload the countdown, colours and list, clear the run
// minimized box, and leave the other controls as the user left them.
void TestSettingsDialog::cancelKeepsWhatIsNotReloaded()
{
    const QString wav = u"/x/new.wav"_s;
    whenModal<TAlarmSetDlg>([wav](TAlarmSetDlg* d) {
        // Checked before CheckBox2, which is enabled only while this box is on.
        child<QCheckBox>(d, u"CheckBox1"_s)->setChecked(true);
        child<QCheckBox>(d, u"CheckBox2"_s)->setChecked(true);
        child<SpinEdit>(d, u"SpinEdit1"_s)->setText(u"2"_s);
        child<SpinEdit>(d, u"SpinEdit2"_s)->setText(u"30"_s);
        child<SpinEdit>(d, u"SpinEdit3"_s)->setText(u"15"_s);
        child<QLineEdit>(d, u"ED_Alarm"_s)->setText(wav);
        child<QLineEdit>(d, u"ED_Chime"_s)->setText(wav);
        child<QLineEdit>(d, u"ed_DataFile"_s)->setText(u"/x/other.dat"_s);
        child<QCheckBox>(d, u"CHK_Chime"_s)->setChecked(false);
        child<QCheckBox>(d, u"CheckBox3"_s)->setChecked(true);
        child<SpinEdit>(d, u"SE_CountDown"_s)->setText(u"7"_s);
        // Differs from the colours set in init() and from those set before the second showing, so
        // a swatch that was not reloaded would be noticed.
        for (const char* name : {"Panel1", "Panel2", "Panel3", "Panel4"})
            child<ColorSwatch>(d, QString::fromLatin1(name))->setColor(0x010101);
        // Deletes 07:00:00=a, the first row as shown. The row left over is selected again further
        // down, so that the edit and delete buttons are enabled when Cancel comes and the next
        // showing has something to reset.
        child<QListWidget>(d, u"ListBox1"_s)->setCurrentRow(0);
        d->btn_DelClick();
        child<QTabWidget>(d, u"PageControl1"_s)->setCurrentIndex(1);
        child<QListWidget>(d, u"ListBox1"_s)->setCurrentRow(0);
        QTest::mouseClick(child(d, u"CancelBtn"_s), Qt::LeftButton);
    });
    QCOMPARE(execute(), 2);
    // The two boxes are in force at once, Cancel or not.
    QVERIFY(m_dlg->alarmChecked());
    QVERIFY(m_dlg->forceStopChecked());

    // The main window changes meanwhile; the next showing reloads its part only.
    kronalo::MainState& s = m_engine->state();
    s.CountdownSeconds = 5;
    s.BackColor = 0x0000AA;
    s.ChimeColor = 0x00BB00;
    s.AlarmColor = 0xCC0000;
    s.FontColor = 0x000001;
    s.ChimeList = {"10:00:00=c"};
    // The second showing is cancelled at once. The controls are read after it has closed and still
    // hold what that showing loaded.
    whenModal<TAlarmSetDlg>([](TAlarmSetDlg* d) { QTest::mouseClick(child(d, u"CancelBtn"_s), Qt::LeftButton); });
    QCOMPARE(execute(), 2);

    QCOMPARE(child<ColorSwatch>(m_dlg.get(), u"Panel1"_s)->color(), TColor{0x0000AA});
    QCOMPARE(child<ColorSwatch>(m_dlg.get(), u"Panel2"_s)->color(), TColor{0x000001});
    QCOMPARE(child<ColorSwatch>(m_dlg.get(), u"Panel3"_s)->color(), TColor{0x00BB00});
    QCOMPARE(child<ColorSwatch>(m_dlg.get(), u"Panel4"_s)->color(), TColor{0xCC0000});
    QCOMPARE(child<SpinEdit>(m_dlg.get(), u"SE_CountDown"_s)->text(), u"5"_s);
    // Checked in the first showing, but cleared by the next one.
    QVERIFY(!child<QCheckBox>(m_dlg.get(), u"CheckBox3"_s)->isChecked());
    // The rows come from the state again, so the deletion made before Cancel leaves no trace.
    QCOMPARE(rows(), QStringList{u"10:00:00=c"_s});
    QVERIFY(!child(m_dlg.get(), u"btn_Del"_s)->isEnabled());
    QVERIFY(!child(m_dlg.get(), u"btn_Edit"_s)->isEnabled());

    // From here on come the controls that a new showing does not touch: the alarm boxes, the
    // duration, the chime box, the three paths and the open page.
    QVERIFY(child<QCheckBox>(m_dlg.get(), u"CheckBox1"_s)->isChecked());
    QVERIFY(child<QCheckBox>(m_dlg.get(), u"CheckBox2"_s)->isChecked());
    QCOMPARE(child<SpinEdit>(m_dlg.get(), u"SpinEdit1"_s)->text(), u"2"_s);
    QCOMPARE(child<SpinEdit>(m_dlg.get(), u"SpinEdit2"_s)->text(), u"30"_s);
    QCOMPARE(child<SpinEdit>(m_dlg.get(), u"SpinEdit3"_s)->text(), u"15"_s);
    QVERIFY(!child<QCheckBox>(m_dlg.get(), u"CHK_Chime"_s)->isChecked());
    QCOMPARE(child<QLineEdit>(m_dlg.get(), u"ED_Alarm"_s)->text(), wav);
    QCOMPARE(child<QLineEdit>(m_dlg.get(), u"ED_Chime"_s)->text(), wav);
    QCOMPARE(child<QLineEdit>(m_dlg.get(), u"ed_DataFile"_s)->text(), u"/x/other.dat"_s);
    QCOMPARE(child<QTabWidget>(m_dlg.get(), u"PageControl1"_s)->currentIndex(), 1);
    // Cancel handed nothing over.
    QCOMPARE(s.ChimeList, kronalo::ChimeList{"10:00:00=c"});
}

// Force stop depends on the alarm box. Switching the alarm off both disables and clears it, and
// switching the alarm on again enables it without bringing the old check back.
void TestSettingsDialog::alarmBoxGovernsForceStop()
{
    auto* alarm = child<QCheckBox>(m_dlg.get(), u"CheckBox1"_s);
    auto* force = child<QCheckBox>(m_dlg.get(), u"CheckBox2"_s);
    alarm->setChecked(true);
    QVERIFY(force->isEnabled());
    QVERIFY(!force->isChecked()); // checking the alarm only enables force stop
    force->setChecked(true);
    alarm->setChecked(false);
    QVERIFY(!force->isEnabled());
    QVERIFY(!force->isChecked());
    QVERIFY(!m_dlg->forceStopChecked());
    alarm->setChecked(true);
    QVERIFY(!force->isChecked());
}

// The duration is a 32-bit count of milliseconds, hours * 3600000 + minutes * 60000 + seconds *
// 1000, and a larger sum wraps round.
void TestSettingsDialog::alarmDurationWraps_data()
{
    QTest::addColumn<QString>("hours");
    QTest::addColumn<QString>("minutes");
    QTest::addColumn<QString>("seconds");
    QTest::addColumn<uint>("ms");

    QTest::addRow("ten minutes") << u"0"_s << u"10"_s << u"0"_s << 600000u;
    // 1193 * 3600000 = 4294800000 lies just under 2^32 = 4294967296. Only 167296 ms are left, less
    // than three minutes.
    QTest::addRow("1193 hours still fit") << u"1193"_s << u"0"_s << u"0"_s << 4294800000u;
    // (1193*3600000 + 59*60000 + 59000) mod 2^32: 57 minutes 11.704 seconds.
    QTest::addRow("1193:59:59 wraps") << u"1193"_s << u"59"_s << u"59"_s << 3431704u;
    // Nothing is cut to 59: 90 * 60000 + 75 * 1000 = 5475000.
    QTest::addRow("minutes and seconds beyond 59") << u"0"_s << u"90"_s << u"75"_s << 5475000u;
    // Both 0x and $ introduce a hexadecimal number: 10 minutes and 1 second make 601000.
    QTest::addRow("hex minutes") << u"0"_s << u"0x0A"_s << u"$1"_s << 601000u;
    // A text that is no whole number gives 0 for its field alone. The one minute still counts.
    QTest::addRow("unreadable hours count as 0") << u"1.5"_s << u"1"_s << u"0"_s << 60000u;
    QTest::addRow("negative becomes 0 at once") << u"-5"_s << u"1"_s << u"0"_s << 60000u;
}

// Presses OK on a dialog that was never shown. The values are computed from the fields as they
// stand.
void TestSettingsDialog::alarmDurationWraps()
{
    QFETCH(QString, hours);
    QFETCH(QString, minutes);
    QFETCH(QString, seconds);
    QFETCH(uint, ms);
    child<SpinEdit>(m_dlg.get(), u"SpinEdit1"_s)->setText(hours);
    child<SpinEdit>(m_dlg.get(), u"SpinEdit2"_s)->setText(minutes);
    child<SpinEdit>(m_dlg.get(), u"SpinEdit3"_s)->setText(seconds);
    m_dlg->OKBtnClick();
    QCOMPARE(m_dlg->values().alarmDuration, ms);
}

// Each row gives the field, the text it starts with, the keys pressed, whether the field loses the
// focus afterwards, and the text it must then hold.
void TestSettingsDialog::numberFieldsInDialog_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QTestEventList>("keys");
    QTest::addColumn<bool>("leave");
    QTest::addColumn<QString>("text");

    // Turns a text into one key click per character, so the field sees each stage of the typing
    // and not just the final text.
    auto typed = [](const QString& s) {
        QTestEventList keys;
        keys.addKeyClicks(s);
        return keys;
    };
    QTestEventList down;
    down.addKeyClick(Qt::Key_Down);

    QTest::addRow("minus five becomes 0") << u"SpinEdit1"_s << QString() << typed(u"-5"_s) << false << u"0"_s;
    // A minus alone is not a number yet, so it is left in place for digits to follow.
    QTest::addRow("lone minus stays") << u"SpinEdit2"_s << QString() << typed(u"-"_s) << false << u"-"_s;
    // Typed as "-", "-1", "-12": at "-1" the field turns into "0", and the 2 is then added behind
    // it, which gives "02".
    QTest::addRow("minus one becomes 0, then 2 follows")
        << u"SpinEdit3"_s << QString() << typed(u"-12"_s) << false << u"02"_s;
    QTest::addRow("step down from 0 stays 0") << u"SpinEdit3"_s << u"0"_s << down << false << u"0"_s;
    QTest::addRow("hours have no upper limit") << u"SpinEdit1"_s << QString() << typed(u"2000"_s) << true << u"2000"_s;
    // The two limits act at different moments. Above 10 the text stays as typed until the field is
    // left, as the next row shows, while a negative number turns into 0 during typing.
    QTest::addRow("countdown 15 while typing") << u"SE_CountDown"_s << QString() << typed(u"15"_s) << false << u"15"_s;
    QTest::addRow("countdown 15 on leaving") << u"SE_CountDown"_s << QString() << typed(u"15"_s) << true << u"10"_s;
    QTest::addRow("countdown minus becomes 0") << u"SE_CountDown"_s << QString() << typed(u"-3"_s) << false << u"0"_s;
}

void TestSettingsDialog::numberFieldsInDialog()
{
    QFETCH(QString, field);
    QFETCH(QString, start);
    QFETCH(QTestEventList, keys);
    QFETCH(bool, leave);
    QFETCH(QString, text);
    auto* edit = child<SpinEdit>(m_dlg.get(), field);
    edit->setText(start);
    keys.simulate(edit);
    if (leave) {
        // The dialog is not shown, so the field has no real focus to lose. The event is sent by
        // hand instead.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(edit, &out);
    }
    QCOMPARE(edit->text(), text);
    // The corrections are silent: not one of the rows may cause a beep.
    QVERIFY(m_platform->beeps.empty());
}

// A stored value outside 0 to 10 is brought to the nearer end, both in the field and in what OK
// hands over: 15 becomes 10, -5 becomes 0.
void TestSettingsDialog::countdownFromState_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("handedOver");
    QTest::addRow("in range") << 4 << u"4"_s << 4;
    QTest::addRow("above the range") << 15 << u"10"_s << 10;
    QTest::addRow("negative") << -5 << u"0"_s << 0;
}

void TestSettingsDialog::countdownFromState()
{
    QFETCH(int, stored);
    QFETCH(QString, shown);
    QFETCH(int, handedOver);
    m_engine->state().CountdownSeconds = stored;
    // Loads the state into the controls as a showing does, without opening the window.
    m_dlg->FormShow();
    QCOMPARE(child<SpinEdit>(m_dlg.get(), u"SE_CountDown"_s)->text(), shown);
    m_dlg->OKBtnClick();
    QCOMPARE(m_dlg->values().countdownSeconds, handedOver);
}

void TestSettingsDialog::helpTopicFollowsPage_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("topic");
    QTest::addRow("basic settings page") << 0 << 18;
    QTest::addRow("chime page") << 1 << 19;
}

// The help button asks for the topic of the page that is open: 18 for the first page, 19 for the
// second. The fake platform only records the request.
void TestSettingsDialog::helpTopicFollowsPage()
{
    QFETCH(int, page);
    QFETCH(int, topic);
    child<QTabWidget>(m_dlg.get(), u"PageControl1"_s)->setCurrentIndex(page);
    QTest::mouseClick(child(m_dlg.get(), u"Button2"_s), Qt::LeftButton);
    QCOMPARE(m_platform->helpRequests.size(), std::size_t{1});
    QCOMPARE(m_platform->helpRequests[0].file, std::string("Horolet.hlp"));
    QCOMPARE(m_platform->helpRequests[0].command, kronalo::HelpCommand::Context);
    QCOMPARE(m_platform->helpRequests[0].data, topic);
}

// The button numbers run against the page order: BitBtn2 belongs to the alarm field on the first
// page, BitBtn1 to the chime field on the second.
void TestSettingsDialog::soundTests_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addRow("alarm sound") << u"BitBtn2"_s << u"ED_Alarm"_s << u"/snd/アラーム.wav"_s;
    QTest::addRow("chime sound") << u"BitBtn1"_s << u"ED_Chime"_s << u"chime.wav"_s;
    // The dialog does not judge the name: an empty one still leads to one request, and the blanks
    // in the next row are kept at both ends.
    QTest::addRow("empty name passed on") << u"BitBtn2"_s << u"ED_Alarm"_s << QString();
    QTest::addRow("name with blanks unchanged") << u"BitBtn1"_s << u"ED_Chime"_s << u" a b.wav "_s;
}

void TestSettingsDialog::soundTests()
{
    QFETCH(QString, button);
    QFETCH(QString, field);
    QFETCH(QString, text);
    // The button must play what the field holds now, not the path in the state, which is still the
    // one from init().
    child<QLineEdit>(m_dlg.get(), field)->setText(text);
    // The click is sent to the widget itself, so the chime button works here without turning to
    // its page.
    QTest::mouseClick(child(m_dlg.get(), button), Qt::LeftButton);
    QCOMPARE(m_platform->sounds.size(), std::size_t{1});
    QCOMPARE(m_platform->sounds[0].file, text.toStdString());
    // A trial plays once. A looping request would go on until something stopped it.
    QVERIFY(!m_platform->sounds[0].loop);
}

// ------------------------------------------------------------------ browsing and colours

void TestSettingsDialog::browseOffersItsOwnFilter_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QStringList>("filters");
    // The first entry is the one selected when no other has been chosen before. The second, for
    // all files, is the same in both lists.
    const QStringList wave{u"Wave File (*.wav)"_s, u"すべてのﾌｧｲﾙ (*)"_s};
    const QStringList data{u"Chime Data File (*.dat)"_s, u"すべてのﾌｧｲﾙ (*)"_s};
    QTest::addRow("alarm sound") << u"BTN_wvAlarm"_s << u"ED_Alarm"_s << wave;
    QTest::addRow("data file") << u"Button1"_s << u"ed_DataFile"_s << data;
    QTest::addRow("chime sound") << u"BTN_wvChime"_s << u"ED_Chime"_s << wave;
}

void TestSettingsDialog::browseOffersItsOwnFilter()
{
    QFETCH(QString, button);
    QFETCH(QString, field);
    QFETCH(QStringList, filters);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"ファイル.dat"_s);
    // The file must exist in case the chooser accepts existing files only.
    QFile(path).open(QIODevice::WriteOnly);

    // Whichever browse ran before, each sets its own filter.
    for (const char* other : {"Button1", "BTN_wvAlarm"}) {
        // Each of these clicks blocks until its chooser closes, so the rejection is set up before
        // it.
        whenModal<QFileDialog>([](QFileDialog* d) { d->reject(); });
        QTest::mouseClick(child(m_dlg.get(), QString::fromLatin1(other)), Qt::LeftButton);
    }
    // Captures by reference are fine here, as the step runs inside the click below while path and
    // filters still exist.
    whenModal<QFileDialog>([&](QFileDialog* d) {
        QCOMPARE(d->nameFilters(), filters);
        QCOMPARE(d->selectedNameFilter(), filters.front());
        typeFileName(d, path);
    });
    QTest::mouseClick(child(m_dlg.get(), button), Qt::LeftButton);
    QCOMPARE(child<QLineEdit>(m_dlg.get(), field)->text(), path);
    // The path must also survive the way back to bytes: its Japanese name has to come out as the
    // same UTF-8.
    m_dlg->OKBtnClick();
    const kronalo::DialogValues& v = m_dlg->values();
    const std::string bytes = field == u"ED_Alarm"_s ? v.alarmWave : field == u"ED_Chime"_s ? v.chimeWave : v.dataFile;
    QCOMPARE(bytes, path.toStdString());
}

// The browse buttons share the last file and the position of the last filter, but not the filter
// list itself.
void TestSettingsDialog::browseRemembersFileAndFilter()
{
    QTemporaryDir dir;
    const QString wav = dir.filePath(u"bell.wav"_s);
    QFile(wav).open(QIODevice::WriteOnly);
    const QString all = u"すべてのﾌｧｲﾙ (*)"_s;

    whenModal<QFileDialog>([&](QFileDialog* d) {
        // Chooses the second entry. It is this position that the next browse takes over.
        d->selectNameFilter(all);
        typeFileName(d, wav);
    });
    QTest::mouseClick(child(m_dlg.get(), u"BTN_wvAlarm"_s), Qt::LeftButton);
    QCOMPARE(child<QLineEdit>(m_dlg.get(), u"ED_Alarm"_s)->text(), wav);

    // The data-file browse starts on the same file and on the second entry of its own filter.
    whenModal<QFileDialog>([&](QFileDialog* d) {
        QCOMPARE(d->nameFilters().front(), u"Chime Data File (*.dat)"_s);
        QCOMPARE(d->selectedNameFilter(), all);
        // The chooser starts on the file picked for the alarm, not on the path in the data file
        // field.
        QCOMPARE(d->selectedFiles().value(0), wav);
        d->reject();
    });
    QTest::mouseClick(child(m_dlg.get(), u"Button1"_s), Qt::LeftButton);
    // Rejecting the chooser leaves the field as it was.
    QCOMPARE(child<QLineEdit>(m_dlg.get(), u"ed_DataFile"_s)->text(), u"/data/kronalo.dat"_s);
}

void TestSettingsDialog::colourSwatches_data()
{
    QTest::addColumn<QString>("swatch");
    QTest::addColumn<bool>("confirm");
    for (const char* name : {"Panel1", "Panel2", "Panel3", "Panel4"}) {
        QTest::addRow("%s confirmed", name) << QString::fromLatin1(name) << true;
        QTest::addRow("%s cancelled", name) << QString::fromLatin1(name) << false;
    }
}

void TestSettingsDialog::colourSwatches()
{
    QFETCH(QString, swatch);
    QFETCH(bool, confirm);
    // Matters for Panel2, which shows this colour: after a cancelled choice the system colour
    // itself must be handed over, not the plain colour it is drawn with.
    m_engine->state().FontColor = kronalo::clWindowText; // a system colour passes through unless changed
    m_dlg->FormShow();
    auto* panel = child<ColorSwatch>(m_dlg.get(), swatch);
    const TColor before = panel->color();

    whenModal<QColorDialog>([&](QColorDialog* d) {
        // The chooser must open on the colour the swatch has now.
        QCOMPARE(d->currentColor(), kronalo::toQColor(before));
        d->setCurrentColor(QColor(1, 2, 3));
        if (confirm)
            d->accept();
        else
            d->reject();
    });
    // Raises the swatch's signal directly in place of a mouse click. The call returns once the
    // chooser has been answered.
    emit panel->clicked();
    // Red is the lowest byte, so red 1, green 2, blue 3 make 0x030201.
    const TColor expected = confirm ? TColor{0x030201} : before;
    QCOMPARE(panel->color(), expected);

    m_dlg->OKBtnClick();
    const kronalo::DialogValues& v = m_dlg->values();
    // Panel3 is the chime colour and Panel4 the alarm colour, although on screen Panel4 stands to
    // the left of Panel3.
    const TColor handed = swatch == u"Panel1"_s   ? v.backColor
                          : swatch == u"Panel2"_s ? v.fontColor
                          : swatch == u"Panel3"_s ? v.chimeColor
                                                  : v.alarmColor;
    QCOMPARE(handed, expected);
    QCOMPARE(m_engine->state().BackColor, kronalo::clGreen); // nothing changes before the apply step
}

void TestSettingsDialog::choosersSpeakJapanese()
{
    // The program loads Qt's own Japanese catalogue; the choosers are Qt's.
    std::unique_ptr<QTranslator> catalogue{kronalo::loadQtTranslations(*QCoreApplication::instance())};
    // Without a catalogue the choosers would stay English, so the test ends here. The translator
    // lives until the end of this function, and its destructor takes it out of the application, so
    // later tests run without it.
    QVERIFY(catalogue);
    m_dlg->FormShow();
    // Every text a widget of the chooser shows, its title first.
    const auto texts = [](QDialog* d) {
        QStringList all{d->windowTitle()};
        for (auto* label : d->findChildren<QLabel*>())
            all << label->text();
        for (auto* button : d->findChildren<QAbstractButton*>())
            all << button->text();
        // Drops the empty texts of widgets such as buttons that show only an icon.
        all.removeAll(QString());
        return all.join(u'|');
    };
    QString colour;
    // The texts are gathered while the chooser is open and checked after it has closed. A failed
    // check then prints the whole collection.
    whenModal<QColorDialog>([&](QColorDialog* d) {
        colour = texts(d);
        d->reject();
    });
    emit child<ColorSwatch>(m_dlg.get(), u"Panel1"_s)->clicked();
    QString file;
    whenModal<QFileDialog>([&](QFileDialog* d) {
        file = texts(d);
        d->reject();
    });
    QTest::mouseClick(child(m_dlg.get(), u"BTN_wvAlarm"_s), Qt::LeftButton);

    for (const char* english : {"Select Color", "Basic colors", "Pick Screen Color", "Hue:", "Cancel"})
        QVERIFY2(!colour.contains(QLatin1String(english)), qPrintable(colour));
    for (const char* japanese : {"色を選択", "基本カラー", "色相", "スクリーンの色を取得", "キャンセル"})
        QVERIFY2(colour.contains(QString::fromUtf8(japanese)), qPrintable(colour));
    for (const char* english : {"Open", "File name:", "Files of type:", "Look in:", "Cancel"})
        QVERIFY2(!file.contains(QLatin1String(english)), qPrintable(file));
    for (const char* japanese : {"開く", "ファイル名", "ファイルの種類", "キャンセル"})
        QVERIFY2(file.contains(QString::fromUtf8(japanese)), qPrintable(file));
}

// ------------------------------------------------------------------ chime list

void TestSettingsDialog::addEntry_data()
{
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("after");

    // A time may leave out leading zeros and seconds: 8:5 becomes 08:05:00, and the row goes
    // between 07 and 09 rather than to the end.
    QTest::addRow("8:5 normalised in its place")
        << u"8:5"_s << u"Lunch"_s << QStringList{u"07:00:00=a"_s, u"08:05:00=Lunch"_s, u"09:00:00=b"_s};
    QTest::addRow("pm time") << u"8:05 pm"_s << u"x"_s
                             << QStringList{u"07:00:00=a"_s, u"09:00:00=b"_s, u"20:05:00=x"_s};
    // 12:00 AM is hour 0, so the entry sorts first. With an empty message the equals sign stays as
    // the last character.
    QTest::addRow("midnight with empty message")
        << u"12:00 AM"_s << QString() << QStringList{u"00:00:00="_s, u"07:00:00=a"_s, u"09:00:00=b"_s};
    // A lone number is the hour. The row equals one already there, and both are kept.
    QTest::addRow("duplicate allowed") << u"7"_s << u"a"_s
                                       << QStringList{u"07:00:00=a"_s, u"07:00:00=a"_s, u"09:00:00=b"_s};
    // By byte value a capital C would come before a small b. The platform's compareText() ignores
    // case, so C follows b.
    QTest::addRow("case ignored in order")
        << u"9"_s << u"C"_s << QStringList{u"07:00:00=a"_s, u"09:00:00=b"_s, u"09:00:00=C"_s};
    // Only the first equals sign separates time and message, so a later one belongs to the
    // message.
    QTest::addRow("message holding equals")
        << u"6:00:00"_s << u"a=b"_s << QStringList{u"06:00:00=a=b"_s, u"07:00:00=a"_s, u"09:00:00=b"_s};
}

void TestSettingsDialog::addEntry()
{
    QFETCH(QString, time);
    QFETCH(QString, message);
    QFETCH(QStringList, after);
    m_dlg->FormShow();
    // Left in the time field so that the check for an empty field proves that adding clears it.
    child<QLineEdit>(m_editor.get(), u"Edit1"_s)->setText(u"stale"_s);

    whenModal<TF_AddMes>([&](TF_AddMes* e) {
        // Both fields start empty for an addition.
        QCOMPARE(child<QLineEdit>(e, u"Edit1"_s)->text(), QString());
        QCOMPARE(child<QLineEdit>(e, u"Edit2"_s)->text(), QString());
        child<QLineEdit>(e, u"Edit1"_s)->setText(time);
        child<QLineEdit>(e, u"Edit2"_s)->setText(message);
        QTest::mouseClick(child(e, u"Button1"_s), Qt::LeftButton);
    });
    // Enables the edit and delete buttons first. Otherwise the checks after the addition could not
    // tell that it disables them.
    selectRow(0);
    QTest::mouseClick(child(m_dlg.get(), u"btn_Add"_s), Qt::LeftButton);

    QCOMPARE(rows(), after);
    QVERIFY(!child(m_dlg.get(), u"btn_Edit"_s)->isEnabled());
    QVERIFY(!child(m_dlg.get(), u"btn_Del"_s)->isEnabled());
    // The main window's list changes only through OK and the apply step.
    QCOMPARE(m_engine->state().ChimeList, (kronalo::ChimeList{"09:00:00=b", "07:00:00=a"}));
    std::vector<std::string> expected;
    for (const QString& r : after)
        expected.push_back(r.toStdString());
    // These rows are all ASCII, so the shown texts and the bytes handed over must be equal.
    QCOMPARE(rowBytes(), expected);
}

void TestSettingsDialog::unreadableTimeKeepsEditorOpen_data()
{
    // Each of these cannot be read as a time of day: an hour past 23, nothing at all, a minute
    // past 59, and hour 0 on the 12-hour clock.
    QTest::addColumn<QString>("time");
    QTest::addRow("25:00") << u"25:00"_s;
    QTest::addRow("empty") << QString();
    QTest::addRow("8:60") << u"8:60"_s;
    QTest::addRow("0:00 PM") << u"0:00 PM"_s;
}

void TestSettingsDialog::unreadableTimeKeepsEditorOpen()
{
    QFETCH(QString, time);
    m_dlg->FormShow();
    const QStringList before = rows();
    whenModal<TF_AddMes>([&](TF_AddMes* e) {
        auto* field = child<QLineEdit>(e, u"Edit1"_s);
        field->setText(time);
        // Moves the focus away from the time field, so that its return there can be seen below.
        child(e, u"Button1"_s)->setFocus();
        QTest::keyClick(child(e, u"Button1"_s), Qt::Key_Space);
        QVERIFY(e->isVisible());
        QCOMPARE(QApplication::activeModalWidget(), e); // no message box over it
        QCOMPARE(field->text(), time);
        // Perceivable without sight: the beep, and the focus back on the time,
        // whose description says the forms it takes.
        QCOMPARE(m_platform->beeps, std::vector<BeepKind>{BeepKind::Ok});
        QCOMPARE(e->focusWidget(), field);
        QVERIFY(field->accessibleDescription().contains(u"13:05:00"));
        // Leaves through Cancel, so the list must come out unchanged. Were the editor left open,
        // whenModal would report a failure.
        QTest::mouseClick(child(e, u"Button2"_s), Qt::LeftButton);
    });
    m_dlg->btn_AddClick();
    QCOMPARE(rows(), before);
}

// An empty newTime means that the time is confirmed as shown.
void TestSettingsDialog::editEntry_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("shownTime");
    QTest::addColumn<QString>("shownMessage");
    QTest::addColumn<QString>("newTime");
    QTest::addColumn<QStringList>("after");

    QTest::addRow("message holding equals, unchanged")
        << u"08:00:00=a=b"_s << u"08:00:00"_s << u"a=b"_s << QString()
        << QStringList{u"07:00:00=a"_s, u"08:00:00=a=b"_s, u"09:00:00=b"_s};
    QTest::addRow("time changed moves the row") << u"08:00:00=a=b"_s << u"08:00:00"_s << u"a=b"_s << u"23:00"_s
                                                << QStringList{u"07:00:00=a"_s, u"09:00:00=b"_s, u"23:00:00=a=b"_s};
    // A row without an equals sign has no time: the whole text is shown as the message, and OK is
    // refused until a time is given.
    QTest::addRow("row without separator needs a time")
        << u"noise"_s << QString() << u"noise"_s << u"7:30"_s
        << QStringList{u"07:00:00=a"_s, u"07:30:00=noise"_s, u"09:00:00=b"_s};
    // Confirming without a change still rewrites the time, 8:00 to 08:00:00.
    QTest::addRow("unnormalised time is normalised") << u"8:00=x"_s << u"8:00"_s << u"x"_s << QString()
                                                     << QStringList{u"07:00:00=a"_s, u"08:00:00=x"_s, u"09:00:00=b"_s};
}

void TestSettingsDialog::editEntry()
{
    QFETCH(QString, row);
    QFETCH(QString, shownTime);
    QFETCH(QString, shownMessage);
    QFETCH(QString, newTime);
    QFETCH(QStringList, after);
    // Added at the end of the state, but shown in its sorted place: 08:00:00=a=b is element 2
    // there and row 1 in the list. That is why the row is looked up by its text below.
    m_engine->state().ChimeList.push_back(row.toStdString());
    m_dlg->FormShow();
    selectRow(static_cast<int>(rows().indexOf(row)));
    QVERIFY(child(m_dlg.get(), u"btn_Edit"_s)->isEnabled());

    whenModal<TF_AddMes>([&](TF_AddMes* e) {
        auto* time = child<QLineEdit>(e, u"Edit1"_s);
        QCOMPARE(time->text(), shownTime);
        QCOMPARE(child<QLineEdit>(e, u"Edit2"_s)->text(), shownMessage);
        if (shownTime.isEmpty()) {
            // The editor must survive this first OK, so that the time can be set and OK pressed a
            // second time.
            QTest::mouseClick(child(e, u"Button1"_s), Qt::LeftButton);
            QVERIFY(e->isVisible()); // no time yet: OK is refused
        }
        if (!newTime.isEmpty())
            time->setText(newTime);
        QTest::mouseClick(child(e, u"Button1"_s), Qt::LeftButton);
    });
    QTest::mouseClick(child(m_dlg.get(), u"btn_Edit"_s), Qt::LeftButton);
    QCOMPARE(rows(), after);
    QVERIFY(!child(m_dlg.get(), u"btn_Edit"_s)->isEnabled());
    QVERIFY(!child(m_dlg.get(), u"btn_Del"_s)->isEnabled());
}

// Needs a window on screen and real mouse clicks, because it is about clicking a row that is
// already selected.
void TestSettingsDialog::cancelledEditNeedsNewSelection()
{
    m_dlg->FormShow();
    // The list is on the second page and can be clicked only when that page is in front.
    child<QTabWidget>(m_dlg.get(), u"PageControl1"_s)->setCurrentIndex(1);
    m_dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dlg.get()));
    auto* list = child<QListWidget>(m_dlg.get(), u"ListBox1"_s);
    // visualItemRect() gives coordinates within the viewport, so the click goes there and not to
    // the list itself.
    auto clickRow = [list](int r) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(r)).center());
    };
    clickRow(1);
    QVERIFY(child(m_dlg.get(), u"btn_Edit"_s)->isEnabled());
    QVERIFY(child(m_dlg.get(), u"btn_Del"_s)->isEnabled());

    whenModal<TF_AddMes>([](TF_AddMes* e) { e->close(); }); // the close box is Cancel
    QTest::mouseClick(child(m_dlg.get(), u"btn_Edit"_s), Qt::LeftButton);
    QCOMPARE(rows(), (QStringList{u"07:00:00=a"_s, u"09:00:00=b"_s}));
    // The row stays current and selected after Cancel, yet the buttons are off. Their state
    // follows what the user last did, not merely whether a row is selected.
    QCOMPARE(list->currentRow(), 1);
    QVERIFY(list->item(1)->isSelected());
    QVERIFY(!child(m_dlg.get(), u"btn_Edit"_s)->isEnabled());
    QVERIFY(!child(m_dlg.get(), u"btn_Del"_s)->isEnabled());

    clickRow(1); // the same row again is a new selection by the user
    QVERIFY(child(m_dlg.get(), u"btn_Edit"_s)->isEnabled());
    m_dlg->FormShow(); // every showing starts with them disabled
    QVERIFY(!child(m_dlg.get(), u"btn_Edit"_s)->isEnabled());
    // The dialog was opened with show() and not with Execute(), so the test closes it itself.
    m_dlg->hide();
}

void TestSettingsDialog::deleteOneOfTwoIdenticalRows()
{
    // Shown as 07:00:00=a, 08:00:00=x, 08:00:00=x, so row 2 is the second of the equal pair.
    m_engine->state().ChimeList = {"08:00:00=x", "07:00:00=a", "08:00:00=x"};
    m_dlg->FormShow();
    selectRow(2);
    QTest::mouseClick(child(m_dlg.get(), u"btn_Del"_s), Qt::LeftButton);
    // Deletion goes by row. Were it by text, the twin at row 1 could go as well.
    QCOMPARE(rows(), (QStringList{u"07:00:00=a"_s, u"08:00:00=x"_s}));
    QVERIFY(!child(m_dlg.get(), u"btn_Del"_s)->isEnabled());
    QVERIFY(!child(m_dlg.get(), u"btn_Edit"_s)->isEnabled());
    // The state keeps its three entries, as the dialog works on a copy until the values are
    // applied.
    QCOMPARE(m_engine->state().ChimeList.size(), std::size_t{3});
}

void TestSettingsDialog::legacyEncodedTextsSurviveEdits()
{
    // An entry and a path from an older system hold Shift-JIS; showing and
    // re-saving them must not turn their bytes into something else.
    const std::string sjisPath = "/data/" + kSjisMessage + ".wav";
    m_engine->state().ChimeList = {"08:00:00=" + kSjisMessage};
    m_engine->state().ChimeWave = sjisPath;
    // The paths are read by the constructor, so a changed ChimeWave needs a new dialog.
    TAlarmSetDlg dlg(m_engine->state(), *m_platform);
    kronalo::attachSettingsPartners(dlg, *m_editor);
    dlg.FormShow();
    // The byte 0x83 cannot start a UTF-8 character, so the platform's textAsShown() falls back to
    // Shift-JIS and the text becomes readable.
    QCOMPARE(child<QListWidget>(&dlg, u"ListBox1"_s)->item(0)->text(), u"08:00:00=テスト"_s);

    child<QListWidget>(&dlg, u"ListBox1"_s)->setCurrentRow(0);
    whenModal<TF_AddMes>([](TF_AddMes* e) {
        QCOMPARE(child<QLineEdit>(e, u"Edit2"_s)->text(), u"テスト"_s);
        // Only the time is changed. The untouched message must go back as its original bytes and
        // not as UTF-8.
        child<QLineEdit>(e, u"Edit1"_s)->setText(u"9"_s);
        QTest::mouseClick(child(e, u"Button1"_s), Qt::LeftButton);
    });
    dlg.btn_EditClick();
    dlg.OKBtnClick();
    QCOMPARE(dlg.values().chimeList, kronalo::ChimeList{"09:00:00=" + kSjisMessage});
    QCOMPARE(dlg.values().chimeWave, sjisPath);

    // A text the user changes is stored as typed.
    child<QLineEdit>(&dlg, u"ED_Chime"_s)->setText(u"/data/新.wav"_s);
    dlg.OKBtnClick();
    // After a change the original bytes no longer apply, and the new text is stored as UTF-8.
    QCOMPARE(dlg.values().chimeWave, std::string("/data/新.wav"));
}

void TestSettingsDialog::editorClosing_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");
    QTest::addRow("Enter in the time field") << u"enter"_s << 1;
    QTest::addRow("Enter on Cancel") << u"enter on cancel"_s << 2;
    QTest::addRow("Esc does nothing, then Cancel") << u"esc"_s << 2;
    QTest::addRow("close box") << u"close"_s << 2;
}

void TestSettingsDialog::editorClosing()
{
    QFETCH(QString, how);
    QFETCH(int, result);
    // Starts with a time that is not normalised, so that the result tells OK from Cancel: OK turns
    // 8:5 into 08:05:00, while Cancel leaves it alone.
    m_editor->setEntry("8:5", "m");
    whenModal<TF_AddMes>([how](TF_AddMes* e) {
        if (how == u"enter"_s) {
            QTest::keyClick(child(e, u"Edit1"_s), Qt::Key_Return);
        } else if (how == u"enter on cancel"_s) {
            child(e, u"Button2"_s)->setFocus();
            QTest::keyClick(child(e, u"Button2"_s), Qt::Key_Return);
        } else if (how == u"esc"_s) {
            // Escape is sent both to the field and to the window itself, and neither may close the
            // editor.
            QTest::keyClick(child(e, u"Edit1"_s), Qt::Key_Escape);
            QTest::keyClick(e, Qt::Key_Escape);
            QVERIFY(e->isVisible());
            QTest::mouseClick(child(e, u"Button2"_s), Qt::LeftButton);
        } else {
            e->close();
        }
    });
    QCOMPARE(m_editor->Execute(), result);
    QCOMPARE(m_editor->timeText(), std::string(result == 1 ? "08:05:00" : "8:5"));
    QCOMPARE(m_editor->messageText(), std::string("m"));
}

// One editor object serves all showings, so it keeps its focus: the first showing starts in the
// time field, the next one where the user was last.
void TestSettingsDialog::editorFocusReturnsWhereItWas()
{
    whenModal<TF_AddMes>([](TF_AddMes* e) {
        QCOMPARE(e->focusWidget(), child(e, u"Edit1"_s));
        child(e, u"Edit2"_s)->setFocus();
        e->close();
    });
    QCOMPARE(m_editor->Execute(), 2);
    whenModal<TF_AddMes>([](TF_AddMes* e) {
        QCOMPARE(e->focusWidget(), child(e, u"Edit2"_s));
        e->close();
    });
    QCOMPARE(m_editor->Execute(), 2);
}

// ------------------------------------------------------------------ one line, any length

void TestSettingsDialog::textFieldsHoldOneLine_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("held");
    const QString nul(QChar(0));
    // CR followed by LF counts as one break and gives one blank, whereas LF followed by CR,
    // further down, gives two.
    QTest::addRow("pasted CR LF") << u"paste"_s << u"08:00\r\nLunch"_s << u"08:00 Lunch"_s;
    // A break at the end becomes a blank as well and is not dropped.
    QTest::addRow("pasted lone LF at the end") << u"paste"_s << u"a\nb\n"_s << u"a b "_s;
    QTest::addRow("dropped lone CR") << u"drop"_s << u"a\rb"_s << u"a b"_s;
    QTest::addRow("dropped LF CR is two breaks") << u"drop"_s << u"a\n\rb"_s << u"a  b"_s;
    QTest::addRow("set by the program with NUL") << u"set"_s << u"a"_s + nul + u"b"_s << u"a b"_s;
    // Two CR LF pairs, so two blanks.
    QTest::addRow("inserted by the program") << u"insert"_s << u"a\r\n\r\nb"_s << u"a  b"_s;
    QTest::addRow("input method commit") << u"input method"_s << u"a\nb"_s << u"a b"_s;
}

void TestSettingsDialog::textFieldsHoldOneLine()
{
    QFETCH(QString, way);
    QFETCH(QString, text);
    QFETCH(QString, held);

    const QList<QLineEdit*> fields{
        child<QLineEdit>(m_editor.get(), u"Edit1"_s), child<QLineEdit>(m_editor.get(), u"Edit2"_s),
        child<QLineEdit>(m_dlg.get(), u"ED_Alarm"_s), child<QLineEdit>(m_dlg.get(), u"ED_Chime"_s),
        child<QLineEdit>(m_dlg.get(), u"ed_DataFile"_s)};
    for (QLineEdit* field : fields) {
        // Empties the field first, as init() and the dialog's constructor may have put text into
        // it.
        field->clear();
        if (way == u"paste"_s) {
            QGuiApplication::clipboard()->setText(text);
            field->paste();
        } else if (way == u"drop"_s) {
            // The events below only point to this object, so it must live until both have been
            // delivered.
            QMimeData data;
            data.setText(text);
            // A drop reaches only the widget that accepted the drag's entry.
            QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(field, &enter);
            QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(field, &drop);
        } else if (way == u"set"_s) {
            field->setText(text);
        } else if (way == u"insert"_s) {
            field->insert(text);
        } else {
            // An input method, as used to type Japanese, delivers its text in this event and not
            // as key presses.
            QInputMethodEvent commit;
            commit.setCommitString(text);
            QApplication::sendEvent(field, &commit);
        }
        // The name of the field is part of both sides, so a failure tells which of the five fields
        // it was.
        QCOMPARE(field->objectName() + u": "_s + field->text(), field->objectName() + u": "_s + held);
        // The cursor must stand right behind the text. CR LF shrinks to one blank, so 08:00, CR
        // LF, Lunch goes in as 12 characters and the cursor ends at 11.
        QCOMPARE(field->cursorPosition(), held.size());
    }
}

void TestSettingsDialog::lineBreaksNeverReachTheFiles()
{
    // A path with a line break (a file name may hold one) is stored as shown.
    m_engine->state().ChimeWave = "/snd/a\nb.wav";
    // Built after the path was changed, as only the constructor reads it.
    TAlarmSetDlg dlg(m_engine->state(), *m_platform);
    kronalo::attachSettingsPartners(dlg, *m_editor);
    QCOMPARE(child<QLineEdit>(&dlg, u"ED_Chime"_s)->text(), u"/snd/a b.wav"_s);

    // A message pasted with a line break makes one entry, on one line.
    dlg.FormShow();
    QGuiApplication::clipboard()->setText(u"Lunch\r\nbreak"_s);
    whenModal<TF_AddMes>([](TF_AddMes* e) {
        // A lone 12 is noon, so the entry sorts last.
        child<QLineEdit>(e, u"Edit1"_s)->setText(u"12"_s);
        child<QLineEdit>(e, u"Edit2"_s)->paste();
        QTest::mouseClick(child(e, u"Button1"_s), Qt::LeftButton);
    });
    dlg.btn_AddClick();
    dlg.OKBtnClick();
    QCOMPARE(dlg.values().chimeWave, std::string("/snd/a b.wav"));
    // The pasted CR LF became a single blank. A real line break here would split the entry in two
    // in the data file, which holds one entry per line.
    QCOMPARE(dlg.values().chimeList, (kronalo::ChimeList{"07:00:00=a", "09:00:00=b", "12:00:00=Lunch break"}));
}

void TestSettingsDialog::longTextsSurviveAnEdit()
{
    // QLineEdit cuts at 32767 characters unless told otherwise.
    const std::string longText = QString(100000, u'あ').toUtf8().toStdString();
    // 100000 characters of three UTF-8 bytes each, so the entry is over 300000 bytes long.
    const std::string entry = "08:00:00=" + longText;
    const QTemporaryDir dir;
    const std::string dataFile = dir.filePath(u"kronalo.dat"_s).toStdString();
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the engine uses it.
    std::ofstream(dataFile, std::ios::binary) << entry << "\r\n";
    kronalo::MainState& s = m_engine->state();
    s.ChimeList = {entry};
    s.DataFile = dataFile;
    s.ChimeWave = "/snd/" + longText;
    TAlarmSetDlg dlg(m_engine->state(), *m_platform);
    kronalo::attachSettingsPartners(dlg, *m_editor);
    dlg.FormShow();

    // Opened with 編集 and confirmed unchanged.
    child<QListWidget>(&dlg, u"ListBox1"_s)->setCurrentRow(0);
    whenModal<TF_AddMes>([](TF_AddMes* e) {
        // Counted in characters, not bytes. A field with Qt's default limit would stop at 32767.
        QCOMPARE(child<QLineEdit>(e, u"Edit2"_s)->text().size(), 100000);
        QTest::mouseClick(child(e, u"Button1"_s), Qt::LeftButton);
    });
    dlg.btn_EditClick();
    dlg.OKBtnClick();
    QCOMPARE(dlg.values().chimeWave, s.ChimeWave);
    // Applies the values, after which the data file must hold the entry uncut, followed by CR LF.
    m_engine->confirmSettings(dlg.values());
    std::ifstream in(dataFile, std::ios::binary);
    const std::string written{std::istreambuf_iterator<char>(in), {}};
    QVERIFY(written == entry + "\r\n");

    // Typed on, a long text grows instead of being cut.
    auto* chime = child<QLineEdit>(&dlg, u"ED_Chime"_s);
    // Puts the cursor behind the last character without selecting anything, so that the x below is
    // added and replaces nothing.
    chime->end(false);
    QTest::keyClicks(chime, u"x"_s);
    // The 5 characters of "/snd/", the long text and the typed x.
    QCOMPARE(chime->text().size(), 5 + 100000 + 1);
}

// Makes the application object that the windows need and runs the private slots as tests in the
// order declared. init(), cleanup() and the _data functions are not tests of their own.
QTEST_MAIN(TestSettingsDialog)
#include "tst_settings_dialog.moc"
