// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/AlSetDlg/AlSetDlg.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include <QCheckBox>
#include <QColorDialog>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabWidget>

#include "core/timing/AlarmDuration.h"
#include "ui/AddMes/AddMes.h"
#include "ui/shared/Centering.h"
#include "ui/shared/Colors.h"
#include "ui/shared/Fonts.h"
#include "ui/shared/Guard.h"
#include "ui/shared/Layout.h"
#include "ui/shared/PngIcon.h"
#include "ui/shared/Text.h"
#include "ui/widgets/ColorSwatch.h"
#include "ui/widgets/OneLineEdit.h"
#include "ui/widgets/SpinEdit.h"

using namespace Qt::Literals::StringLiterals;

namespace kronalo {

namespace {

// The layout's numbers all fit this fixed area: the tab widget ends at 0 + 345 = 345, and the
// bottom buttons run from 352 to 377, which leaves 5 below them. Moving a control means checking
// these sums again.
constexpr int kClientWidth = 394;
constexpr int kClientHeight = 382;
// The chime list is 113 high, so at 12 a row it shows nine whole rows (9 x 12 = 108).
constexpr int kListItemHeight = 12;

// Fixes the height of a list row whatever the font would ask for. The width is still the base
// class's own measurement.
class RowHeightDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), kListItemHeight};
    }
};

// Serves both as the size the picture is loaded for and as the button's icon size, so the two
// cannot drift apart. In a 33 x 33 button it leaves 4 on each side.
constexpr int kNoteSize = 25;

QIcon notePicture()
{
    // PNGs drawn for the common screen scales, so no SVG code is loaded at run time.
    return scaledPngIcon(u":/alsetdlg/note-%1.png"_s, kNoteSize);
}

// Passes the extra arguments first and the parent last, as Qt's widget constructors expect:
// make<QLabel>(p, name, where, text) builds QLabel(text, p), and without extras it builds W(p).
// The parent owns the result, so nobody deletes it by hand.
template<class W, class... Args>
W* make(QWidget* parent, const QString& name, const Rect& where, Args&&... args)
{
    auto* w = new W(std::forward<Args>(args)..., parent);
    w->setObjectName(name);
    place(*w, where);
    return w;
}

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text, const Rect& where)
{
    auto* label = make<QLabel>(parent, name, where, text);
    // Captions at the design's pixel positions; a wider font must not wrap them.
    label->setWordWrap(false);
    return label;
}

// A field's caption, drawn as it is, names the field for screen readers by the
// field's own name: a screen reader then says the name once, not caption and name.
void captionFor(QLabel* label, QWidget* field)
{
    label->setBuddy(field);
    // The name is copied once, here. The field must already have its accessible name, which is why
    // the pages create and name their fields before their captions.
    label->setAccessibleName(field->accessibleName());
}

// The caption doubles as the spoken name. Where a caption says too little alone, as with the
// browse buttons, the caller sets a fuller name afterwards.
QPushButton* makeButton(QWidget* parent, const QString& name, const QString& text, const Rect& where)
{
    auto* button = make<QPushButton>(parent, name, where, text);
    button->setAccessibleName(text);
    return button;
}

QCheckBox* makeCheckBox(QWidget* parent, const QString& name, const QString& text, const Rect& where)
{
    auto* box = make<QCheckBox>(parent, name, where, text);
    box->setAccessibleName(text);
    return box;
}

// The button has no text, so the description is all that tells a user what it plays, both as
// tooltip and as spoken name.
QPushButton* makePictureButton(QWidget* parent, const QString& name, const QString& description, const Rect& where)
{
    auto* button = make<QPushButton>(parent, name, where);
    button->setIcon(notePicture());
    button->setIconSize(QSize(kNoteSize, kNoteSize));
    button->setAccessibleName(description);
    button->setToolTip(description);
    return button;
}

const QStringList& waveFilters()
{
    // browse() keeps one filter index for both this list and dataFileFilters(), so the two must
    // stay parallel: 0 is the specific type and 1 is all files in each. Neither may be empty,
    // because browse() calls front() on them.
    static const QStringList filters{u"Wave File (*.wav)"_s, u"すべてのﾌｧｲﾙ (*)"_s};
    return filters;
}

const QStringList& dataFileFilters()
{
    static const QStringList filters{u"Chime Data File (*.dat)"_s, u"すべてのﾌｧｲﾙ (*)"_s};
    return filters;
}

} // namespace

// The comparison held in m_compare captures the platform by reference, so the platform must
// outlive the dialog. The same comparison is used to sort the list and to find the place of a new
// row.
TAlarmSetDlg::TAlarmSetDlg(const MainState& state, Platform& platform, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
    , m_state{state}
    , m_platform{platform}
    , m_compare{[&platform](std::string_view a, std::string_view b) { return platform.compareText(a, b); }}
{
    // The widgets must exist before FormCreate() fills them. Their signals are connected by then
    // too, so values set there can already run the change handlers.
    buildWindow();
    FormCreate();
    centreOnFirstShowing(*this, m_platform, CentreArea::Screen);
}

TAlarmSetDlg::~TAlarmSetDlg() = default;

void TAlarmSetDlg::buildWindow()
{
    setObjectName(u"AlarmSetDlg"_s);
    setWindowTitle(u"各種設定"_s);
    setFont(baseFont());
    setBackgroundRole(QPalette::Button);
    setFixedSize(kClientWidth, kClientHeight);

    // Created in tab order: OK, Cancel, the pages, Help.
    OKBtn = makeButton(this, u"OKBtn"_s, u"OK"_s, {144, 352, 73, 25});
    OKBtn->setDefault(true);
    CancelBtn = makeButton(this, u"CancelBtn"_s, u"キャンセル"_s, {220, 352, 75, 25});
    // Must exist before the two page builders run, since each adds its sheet to it.
    PageControl1 = make<QTabWidget>(this, u"PageControl1"_s, {8, 0, 377, 345});
    PageControl1->setAccessibleName(u"各種設定"_s);
    // The tab widget's page stack, unnamed otherwise.
    if (auto* pages = PageControl1->findChild<QStackedWidget*>())
        pages->setAccessibleName(u"設定のページ"_s);
    Button2 = makeButton(this, u"Button2"_s, u"ヘルプ"_s, {304, 352, 75, 25});

    buildBasicPage();
    buildChimePage();
    PageControl1->setCurrentIndex(0);

    // Built after both pages, because it holds the pointers they create. The loop links each
    // widget to the one before it, 27 links for 28 widgets. A new control has to be entered here
    // at its place, or it falls outside the intended order.
    QWidget* chain[] = {OKBtn,     CancelBtn, PageControl1, CheckBox1, SpinEdit1,    SpinEdit2,   SpinEdit3,
                        CheckBox2, ED_Alarm,  BTN_wvAlarm,  BitBtn2,   SE_CountDown, CheckBox3,   Panel1,
                        Panel2,    Panel3,    Panel4,       CHK_Chime, ListBox1,     ed_DataFile, Button1,
                        btn_Add,   btn_Del,   btn_Edit,     BitBtn1,   BTN_wvChime,  ED_Chime,    Button2};
    for (std::size_t i = 1; i < std::size(chain); ++i)
        setTabOrder(chain[i - 1], chain[i]);

    // OK closes the dialog only when its values were computed.
    connectGuarded(m_platform, OKBtn, &QPushButton::clicked, this, [this] {
        // The order matters: if collecting the values throws, accept() is not reached and the
        // dialog stays open.
        OKBtnClick();
        accept();
    });
    // Cancel skips OKBtnClick(), so m_values keeps whatever the last OK stored.
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connectGuarded(m_platform, Button2, &QPushButton::clicked, this, &TAlarmSetDlg::Button2Click);
}

// Control is deduced from the signal alone, so one call serves controls of one type. For clicked
// that type is QAbstractButton, where Qt declares the signal, and the QPushButton pointers convert
// to it. The same member function may not be overloaded, or the deduction fails.
template<class Control, class... Args>
void TAlarmSetDlg::connectEach(void (Control::*signal)(Args...),
                               std::initializer_list<std::pair<Control*, Handler>> controls)
{
    for (const auto& [control, handler] : controls)
        connectGuarded(m_platform, control, signal, this, handler);
}

void TAlarmSetDlg::buildBasicPage()
{
    // Made without a parent because addTab() hands the sheet to the tab widget, which owns it from
    // then on.
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(u"TabSheet1"_s);
    PageControl1->addTab(TabSheet1, u"基本設定"_s);

    GroupBox1 = make<QGroupBox>(TabSheet1, u"GroupBox1"_s, {16, 21, 345, 204}, u"Kronalo"_s);
    // Group boxes are named for the ear by what they hold; their captions stay as drawn.
    GroupBox1->setAccessibleName(u"アラームとカウントダウン"_s);
    CheckBox1 = makeCheckBox(GroupBox1, u"CheckBox1"_s, u"アラームを使用する"_s, {8, 20, 129, 17});
    // Drawn in the IPA fonts, wider than the design's: the three duration
    // fields are 3 px narrower so they no longer overlap, the "Wave" caption
    // 4 px wider with its field 2 px further right, and the colour rows 4 px
    // lower, clear of their frame's top line.
    SpinEdit1 = make<SpinEdit>(GroupBox1, u"SpinEdit1"_s, {24, 96, 38, 21}, m_platform);
    SpinEdit1->setAccessibleName(u"アラームの時"_s);
    SpinEdit2 = make<SpinEdit>(GroupBox1, u"SpinEdit2"_s, {64, 96, 38, 21}, m_platform);
    SpinEdit2->setAccessibleName(u"アラームの分"_s);
    SpinEdit3 = make<SpinEdit>(GroupBox1, u"SpinEdit3"_s, {104, 96, 38, 21}, m_platform);
    SpinEdit3->setAccessibleName(u"アラームの秒"_s);
    CheckBox2 = makeCheckBox(GroupBox1, u"CheckBox2"_s, u"強制的に止める"_s, {16, 40, 105, 17});
    ED_Alarm = make<QLineEdit>(GroupBox1, u"ED_Alarm"_s, {42, 125, 295, 20});
    keepOnOneLine(*ED_Alarm);
    ED_Alarm->setAccessibleName(u"アラームの音声ファイル"_s);
    BTN_wvAlarm = makeButton(GroupBox1, u"BTN_wvAlarm"_s, u"参照"_s, {128, 152, 49, 33});
    BTN_wvAlarm->setAccessibleName(u"アラームの音声ファイルを参照"_s);
    BitBtn2 = makePictureButton(GroupBox1, u"BitBtn2"_s, u"アラーム音を試す"_s, {184, 152, 33, 33});
    SE_CountDown = make<SpinEdit>(GroupBox1, u"SE_CountDown"_s, {160, 96, 41, 21}, m_platform);
    SE_CountDown->setAccessibleName(u"開始前の秒数"_s);
    // The one number field given a range here. The hour, minute and second fields rely on their
    // change handlers to turn a negative value into 0.
    SE_CountDown->setRange(0, 10);
    CheckBox3 = makeCheckBox(GroupBox1, u"CheckBox3"_s, u"最小化で実行"_s, {160, 20, 97, 17});
    captionFor(makeLabel(GroupBox1, u"Label1"_s, u"時："_s, {24, 80, 18, 12}), SpinEdit1);
    captionFor(makeLabel(GroupBox1, u"Label2"_s, u"分："_s, {64, 80, 18, 12}), SpinEdit2);
    captionFor(makeLabel(GroupBox1, u"Label3"_s, u"秒："_s, {104, 80, 18, 12}), SpinEdit3);
    captionFor(makeLabel(GroupBox1, u"Label6"_s, u"秒前："_s, {160, 80, 30, 12}), SE_CountDown);
    captionFor(makeLabel(GroupBox1, u"Label5"_s, u"Wave"_s, {8, 125, 31, 12}), ED_Alarm);
    for (SpinEdit* field : {SpinEdit1, SpinEdit2, SpinEdit3, SE_CountDown})
        field->setValue(0);

    GroupBox3 = make<QGroupBox>(TabSheet1, u"GroupBox3"_s, {16, 232, 345, 65}, u"色"_s);
    Panel1 = make<ColorSwatch>(GroupBox3, u"Panel1"_s, {40, 20, 65, 17});
    Panel1->setAccessibleName(u"背景の色"_s);
    Panel2 = make<ColorSwatch>(GroupBox3, u"Panel2"_s, {160, 20, 65, 17});
    Panel2->setAccessibleName(u"文字の色"_s);
    // The swatches are numbered clockwise from the top left: background, text, chime, warning.
    // Panel3 is therefore at the lower right and Panel4 at the lower left, and the tab order
    // follows the numbers.
    Panel3 = make<ColorSwatch>(GroupBox3, u"Panel3"_s, {160, 44, 65, 17});
    Panel3->setAccessibleName(u"時報の色"_s);
    Panel4 = make<ColorSwatch>(GroupBox3, u"Panel4"_s, {40, 44, 65, 17});
    Panel4->setAccessibleName(u"警告の色"_s);
    captionFor(makeLabel(GroupBox3, u"Label8"_s, u"背景"_s, {8, 20, 24, 12}), Panel1);
    captionFor(makeLabel(GroupBox3, u"Label9"_s, u"文字"_s, {128, 20, 24, 12}), Panel2);
    captionFor(makeLabel(GroupBox3, u"Label11"_s, u"警告"_s, {8, 44, 24, 12}), Panel4);
    captionFor(makeLabel(GroupBox3, u"Label10"_s, u"時報"_s, {128, 44, 24, 12}), Panel3);

    // Connected after the starting zeros are set, so those do not run the handlers. toggled is
    // used rather than clicked, so a change made by code also keeps CheckBox2 in step.
    connectGuarded(m_platform, CheckBox1, &QCheckBox::toggled, this, &TAlarmSetDlg::CheckBox1Click);
    connectEach(&SpinEdit::changed, {{SpinEdit1, &TAlarmSetDlg::SpinEdit1Change},
                                     {SpinEdit2, &TAlarmSetDlg::SpinEdit2Change},
                                     {SpinEdit3, &TAlarmSetDlg::SpinEdit3Change},
                                     {SE_CountDown, &TAlarmSetDlg::SE_CountDownChange}});
    connectEach(&QPushButton::clicked,
                {{BTN_wvAlarm, &TAlarmSetDlg::BTN_wvAlarmClick}, {BitBtn2, &TAlarmSetDlg::BitBtn2Click}});
    connectEach(&ColorSwatch::clicked, {{Panel1, &TAlarmSetDlg::Panel1Click},
                                        {Panel2, &TAlarmSetDlg::Panel2Click},
                                        {Panel3, &TAlarmSetDlg::Panel3Click},
                                        {Panel4, &TAlarmSetDlg::Panel4Click}});
}

void TAlarmSetDlg::buildChimePage()
{
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(u"TabSheet2"_s);
    PageControl1->addTab(TabSheet2, u"チャイム"_s);

    GroupBox2 = make<QGroupBox>(TabSheet2, u"GroupBox2"_s, {8, 21, 353, 196}, u"チャイム"_s);
    CHK_Chime = makeCheckBox(GroupBox2, u"CHK_Chime"_s, u"チャイムを鳴らす"_s, {16, 20, 113, 17});
    ListBox1 = make<QListWidget>(GroupBox2, u"ListBox1"_s, {64, 72, 217, 113});
    ListBox1->setAccessibleName(u"チャイムの一覧"_s);
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    // Lets the list measure one row and use that size for the rest, which suits the delegate's
    // constant height.
    ListBox1->setUniformItemSizes(true);
    // The list does not take ownership of a delegate, so it is made the delegate's parent to have
    // it deleted along with the list.
    ListBox1->setItemDelegate(new RowHeightDelegate(ListBox1));
    ed_DataFile = make<QLineEdit>(GroupBox2, u"ed_DataFile"_s, {64, 40, 217, 20});
    keepOnOneLine(*ed_DataFile);
    ed_DataFile->setAccessibleName(u"チャイムのデータファイル"_s);
    Button1 = makeButton(GroupBox2, u"Button1"_s, u"参照..."_s, {288, 40, 57, 25});
    Button1->setAccessibleName(u"チャイムのデータファイルを参照"_s);
    btn_Add = makeButton(GroupBox2, u"btn_Add"_s, u"追加"_s, {288, 72, 57, 25});
    btn_Del = makeButton(GroupBox2, u"btn_Del"_s, u"削除"_s, {288, 104, 57, 25});
    btn_Edit = makeButton(GroupBox2, u"btn_Edit"_s, u"編集"_s, {288, 136, 57, 25});
    captionFor(makeLabel(GroupBox2, u"Label7"_s, u"ﾃﾞｰﾀﾌｧｲﾙ"_s, {8, 40, 52, 12}), ed_DataFile);

    GroupBox4 = make<QGroupBox>(TabSheet2, u"GroupBox4"_s, {8, 224, 353, 89}, u"Wave"_s);
    GroupBox4->setAccessibleName(u"チャイムの音"_s);
    BitBtn1 = makePictureButton(GroupBox4, u"BitBtn1"_s, u"チャイム音を試す"_s, {304, 48, 33, 33});
    BTN_wvChime = makeButton(GroupBox4, u"BTN_wvChime"_s, u"参照"_s, {248, 48, 49, 33});
    BTN_wvChime->setAccessibleName(u"チャイムの音声ファイルを参照"_s);
    ED_Chime = make<QLineEdit>(GroupBox4, u"ED_Chime"_s, {16, 21, 321, 20});
    keepOnOneLine(*ED_Chime);
    ED_Chime->setAccessibleName(u"チャイムの音声ファイル"_s);

    disableRowButtons();

    // A selection made by the user, by mouse or keyboard; the list's own
    // changes run with its signals blocked and do not count.
    connectGuarded(m_platform, ListBox1, &QListWidget::itemClicked, this, &TAlarmSetDlg::ListBox1Click);
    // Both signals are needed. Cancelling an edit disables the row buttons but leaves the row
    // selected; clicking that row again changes no selection, so only itemClicked can enable them.
    // Moving with the arrow keys gives no click, so that needs itemSelectionChanged.
    connectGuarded(m_platform, ListBox1, &QListWidget::itemSelectionChanged, this, &TAlarmSetDlg::ListBox1Click);
    connectEach(&QPushButton::clicked, {{Button1, &TAlarmSetDlg::Button1Click},
                                        {btn_Add, &TAlarmSetDlg::btn_AddClick},
                                        {btn_Del, &TAlarmSetDlg::btn_DelClick},
                                        {btn_Edit, &TAlarmSetDlg::btn_EditClick},
                                        {BitBtn1, &TAlarmSetDlg::BitBtn1Click},
                                        {BTN_wvChime, &TAlarmSetDlg::BTN_wvChimeClick}});
}

void TAlarmSetDlg::FormCreate()
{
    const MainState& state = m_state;
    CHK_Chime->setChecked(state.ChimeEnabled);
    // CheckBox1 has not been touched yet and a new check box is clear, so CheckBox2 starts
    // disabled and unchecked.
    CheckBox2->setEnabled(CheckBox1->isChecked());
    CheckBox2->setChecked(CheckBox1->isChecked());
    // With the zeros set by buildBasicPage(), the starting duration reads 0 hours, 10 minutes, 0
    // seconds.
    SpinEdit2->setValue(10);
    // Paths go in through showBytes() and come out through shownBytes(), the pair the entry editor
    // uses to keep the original bytes of unedited text. Mixing in plain setText() or text() would
    // bypass that.
    showBytes(*ED_Chime, state.ChimeWave);
    showBytes(*ED_Alarm, state.AlarmWave);
    showBytes(*ed_DataFile, state.DataFile);
}

// Refreshes from the state before each showing, then blocks until the dialog closes. Returns 1 for
// OK and 2 for Cancel, Esc or the close box, the same codes as the entry editor.
int TAlarmSetDlg::Execute()
{
    FormShow();
    return exec() == QDialog::Accepted ? 1 : 2;
}

// Reads the box as it stands now, not the copy stored by OK, so it also reflects a change that was
// then cancelled.
bool TAlarmSetDlg::alarmChecked() const
{
    return CheckBox1->isChecked();
}

// True only while the alarm box is checked too, because CheckBox1Click() clears this box whenever
// the alarm is switched off.
bool TAlarmSetDlg::forceStopChecked() const
{
    return CheckBox2->isChecked();
}

// Runs at each showing and reloads the minimise box, colours, countdown and chime rows. The alarm
// box, duration, chime box and file paths are not reloaded here: they keep what they held when the
// dialog last closed.
void TAlarmSetDlg::FormShow()
{
    const MainState& state = m_state;
    disableRowButtons();
    CheckBox3->setChecked(state.RunMinimized);
    Panel1->setColor(state.BackColor);
    Panel2->setColor(state.FontColor);
    Panel3->setColor(state.ChimeColor);
    Panel4->setColor(state.AlarmColor);
    SE_CountDown->setValue(state.CountdownSeconds);
    // A copy, so sorting for display leaves the order in the state alone.
    ChimeList rows = state.ChimeList;
    SortChimeList(rows, m_compare);
    // Stays in force to the end of the function, so that emptying and refilling the list does not
    // count as the user selecting a row.
    const QSignalBlocker block(ListBox1);
    ListBox1->clear();
    for (const std::string& row : rows)
        ListBox1->addItem(rowItem(row));
}

void TAlarmSetDlg::OKBtnClick()
{
    // Everything is gathered in a local first and moved into m_values at the end, so a failure
    // halfway leaves the earlier values whole. CheckBox2 is not among them; forceStopChecked()
    // reports it.
    DialogValues v;
    v.alarmChecked = CheckBox1->isChecked();
    v.alarmDuration = alarmDuration(SpinEdit1->value(), SpinEdit2->value(), SpinEdit3->value());
    v.chimeChecked = CHK_Chime->isChecked();
    v.runMinimizedChecked = CheckBox3->isChecked();
    v.chimeWave = shownBytes(*ED_Chime);
    v.alarmWave = shownBytes(*ED_Alarm);
    v.dataFile = shownBytes(*ed_DataFile);
    v.countdownSeconds = SE_CountDown->value();
    v.backColor = Panel1->color();
    v.fontColor = Panel2->color();
    v.chimeColor = Panel3->color();
    v.alarmColor = Panel4->color();
    v.chimeList = rows();
    m_values = std::move(v);
}

void TAlarmSetDlg::Button2Click()
{
    // The topic follows the page on view, and any page other than the chime sheet falls to the
    // basic topic.
    const int topic = PageControl1->currentWidget() == TabSheet2 ? kHelpChimePage : kHelpBasicPage;
    m_platform.showHelp(kHelpFile, HelpCommand::Context, topic);
}

void TAlarmSetDlg::CheckBox1Click()
{
    const bool on = CheckBox1->isChecked();
    // Switching the alarm on only makes the second box available; it stays unchecked until the
    // user ticks it. Switching off both disables and clears it.
    CheckBox2->setEnabled(on);
    if (!on)
        CheckBox2->setChecked(false);
}

namespace {

// If setValue() raises the change signal again, the nested call finds 0 and stops, so a handler
// calling this cannot loop: -1 becomes 0, and 0 is left alone.
void zeroNegative(SpinEdit& field)
{
    if (field.value() < 0)
        field.setValue(0);
}

} // namespace

void TAlarmSetDlg::SpinEdit1Change()
{
    zeroNegative(*SpinEdit1);
}

void TAlarmSetDlg::SpinEdit2Change()
{
    zeroNegative(*SpinEdit2);
}

void TAlarmSetDlg::SpinEdit3Change()
{
    zeroNegative(*SpinEdit3);
}

void TAlarmSetDlg::SE_CountDownChange()
{
    zeroNegative(*SE_CountDown);
}

// Serves all three browse buttons with one dialog, so the last file and filter carry over from one
// field to the next. The field changes only if a file is chosen.
void TAlarmSetDlg::browse(QLineEdit& field, const QStringList& filters)
{
    // openDialog() creates the dialog on first use, so this call has to come before any use of
    // OpenDialog1. The filters are set every time because the previous call may have used the
    // other list.
    openDialog()->setNameFilters(filters);
    // An index outside the list falls back to the first filter; index 1 picks the all-files entry.
    OpenDialog1->selectNameFilter(filters.value(m_filterIndex, filters.front()));
    if (!m_lastFile.isEmpty())
        OpenDialog1->selectFile(m_lastFile);
    if (OpenDialog1->exec() != QDialog::Accepted)
        return;
    const QStringList chosen = OpenDialog1->selectedFiles();
    if (chosen.isEmpty())
        return;
    m_lastFile = chosen.front();
    // indexOf() gives -1 when the chosen filter is not in the list, and max() turns that into 0,
    // the first filter.
    m_filterIndex = std::max<qsizetype>(0, filters.indexOf(OpenDialog1->selectedNameFilter()));
    // Stored as the bytes the file system uses for the name, since the field is later read back as
    // bytes.
    showBytes(field, QFile::encodeName(m_lastFile).toStdString());
}

void TAlarmSetDlg::BTN_wvAlarmClick()
{
    browse(*ED_Alarm, waveFilters());
}

void TAlarmSetDlg::Button1Click()
{
    browse(*ed_DataFile, dataFileFilters());
}

void TAlarmSetDlg::BTN_wvChimeClick()
{
    browse(*ED_Chime, waveFilters());
}

void TAlarmSetDlg::BitBtn1Click()
{
    // Plays the path as it is in the field now, so a choice can be heard before OK stores it.
    m_platform.playSound(shownBytes(*ED_Chime), false);
}

void TAlarmSetDlg::BitBtn2Click()
{
    m_platform.playSound(shownBytes(*ED_Alarm), false);
}

void TAlarmSetDlg::pickColor(ColorSwatch& swatch)
{
    // Starts from the swatch's present colour, and creates the dialog if this is the first use.
    // Cancelling leaves the swatch alone; an accepted colour reaches m_values only at OK.
    colorDialog()->setCurrentColor(toQColor(swatch.color()));
    if (ColorDialog1->exec() == QDialog::Accepted)
        swatch.setColor(fromQColor(ColorDialog1->selectedColor()));
}

void TAlarmSetDlg::Panel1Click()
{
    pickColor(*Panel1);
}

void TAlarmSetDlg::Panel2Click()
{
    pickColor(*Panel2);
}

void TAlarmSetDlg::Panel3Click()
{
    pickColor(*Panel3);
}

void TAlarmSetDlg::Panel4Click()
{
    pickColor(*Panel4);
}

// Returns the rows from top to bottom. FormShow() sorts them and insertSorted() keeps them so,
// which means the result is already in m_compare order.
ChimeList TAlarmSetDlg::rows() const
{
    ChimeList list;
    list.reserve(static_cast<std::size_t>(ListBox1->count()));
    for (int row = 0; row < ListBox1->count(); ++row)
        list.push_back(shownBytes(*ListBox1->item(row)));
    return list;
}

QListWidgetItem* TAlarmSetDlg::rowItem(const std::string& row)
{
    // Made without a list, because giving one to the constructor would append the item at the end.
    // The caller must add it to a list, which then owns it.
    auto* item = new QListWidgetItem;
    showBytes(*item, row);
    return item;
}

void TAlarmSetDlg::insertSorted(const std::string& row)
{
    // The search relies on the rows being in m_compare order already. Position 0 puts the new row
    // on top, and a position equal to the row count puts it at the end.
    const auto at = sortedPosition(rows(), row, m_compare);
    const QSignalBlocker block(ListBox1);
    ListBox1->insertItem(static_cast<int>(at), rowItem(row));
}

// Called before each showing and after each add, edit or delete, so the user has to pick a row
// again before changing or removing one.
void TAlarmSetDlg::disableRowButtons()
{
    btn_Del->setEnabled(false);
    btn_Edit->setEnabled(false);
}

void TAlarmSetDlg::btn_AddClick()
{
    if (m_editor) {
        // The editor is reused, so the previous entry is cleared out first. Without an editor
        // nothing is added and only the row buttons change.
        m_editor->setEntry({}, {});
        if (m_editor->Execute() == 1)
            insertSorted(joinEntry(m_editor->timeText(), m_editor->messageText()));
    }
    disableRowButtons();
}

void TAlarmSetDlg::btn_EditClick()
{
    QListWidgetItem* item = ListBox1->currentItem();
    // The current row can outlive its selection, for instance after clearSelection(), so being
    // current is not enough: the row must be selected as well.
    if (m_editor && item && item->isSelected()) {
        const EntryParts parts = splitEntry(shownBytes(*item));
        m_editor->setEntry(parts.timeText, parts.message);
        if (m_editor->Execute() == 1) {
            {
                // The old row goes before the new one is placed, so the position is worked out
                // from the remaining rows. An entry whose time changed can land elsewhere in the
                // list. takeItem() gives up ownership, hence the delete.
                const QSignalBlocker block(ListBox1);
                delete ListBox1->takeItem(ListBox1->row(item));
                // In single-selection mode Qt selects a neighbour when the selected row is
                // removed. Clearing that keeps a row the user did not pick from being selected.
                ListBox1->clearSelection();
            }
            insertSorted(joinEntry(m_editor->timeText(), m_editor->messageText()));
        }
    }
    disableRowButtons();
}

void TAlarmSetDlg::btn_DelClick()
{
    QListWidgetItem* item = ListBox1->currentItem();
    if (item && item->isSelected()) {
        // Blocks the selection signal that the removal would raise; otherwise ListBox1Click()
        // would run for the neighbouring row Qt selects in its place.
        const QSignalBlocker block(ListBox1);
        delete ListBox1->takeItem(ListBox1->row(item));
        ListBox1->clearSelection();
    }
    disableRowButtons();
}

void TAlarmSetDlg::ListBox1Click()
{
    // Only a row actually selected makes edit and delete meaningful.
    const bool selected = !ListBox1->selectedItems().isEmpty();
    btn_Edit->setEnabled(selected);
    btn_Del->setEnabled(selected);
}

// The file and colour dialogs are made when first wanted: most runs never open
// them, and a file dialog costs memory and start-up time.
QFileDialog* TAlarmSetDlg::openDialog()
{
    if (!OpenDialog1) {
        OpenDialog1 = new QFileDialog(this);
        OpenDialog1->setObjectName(u"OpenDialog1"_s);
        OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);
        OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
        // Accepts a typed name whether or not the file exists yet.
        OpenDialog1->setFileMode(QFileDialog::AnyFile);
    }
    return OpenDialog1;
}

// Like the file dialog, it is made once and kept as a child of this window, so later calls return
// the same object.
QColorDialog* TAlarmSetDlg::colorDialog()
{
    if (!ColorDialog1) {
        ColorDialog1 = new QColorDialog(this);
        ColorDialog1->setObjectName(u"ColorDialog1"_s);
        ColorDialog1->setOption(QColorDialog::DontUseNativeDialog);
    }
    return ColorDialog1;
}

} // namespace kronalo
