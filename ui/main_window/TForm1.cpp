// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_window/TForm1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWindowStateChangeEvent>

#include "platform/qt/QuietShow.h"
#include "platform/qt/WindowPlacement.h"
#include "platform/qt/X11PropertyWatch.h"
#include "ui/AboutDlg/AboutDlg.h"
#include "ui/AlSetDlg/AlSetDlg.h"
#include "ui/CountDwn/TF_CountDown.h"
#include "ui/Message/TF_Mes.h"
#include "ui/shared/Accessibility.h"
#include "ui/shared/Colors.h"
#include "ui/shared/Fonts.h"
#include "ui/shared/Guard.h"
#include "ui/shared/Layout.h"
#include "ui/shared/PngIcon.h"
#include "ui/shared/Text.h"

using namespace Qt::Literals::StringLiterals;

namespace kronalo {

namespace {

// One layout of the client area; everything not named here is the same in both.
struct LayoutTable {
    QSize client;
    int stripHeight; // Panel2, aligned to the bottom; Panel1 fills the rest
    Rect start;
    Rect reset;
    Rect toggle;
    bool extras; // BitBtn1, BitBtn2, BitBtn4 and both small labels
    QSize elapsed;
    int elapsedPixels; // 22 and 8 points at 96 dpi
};

const LayoutTable kNormal{{196, 137}, 65, {0, 0, 65, 65}, {64, 0, 65, 65}, {160, 32, 33, 33}, true, {185, 33}, 29};
const LayoutTable kCompact{{112, 57}, 33, {0, 0, 40, 33}, {40, 0, 40, 33}, {80, 0, 33, 33}, false, {96, 16}, 11};

// The program's name as a Japanese voice reads it, in the windows' names for screen readers.
constexpr QStringView kSpokenProgramName = u"クロナロ";

// The pictures are PNGs drawn for the common screen scales, <picture>-<pixels>.png,
// so no SVG code is loaded at run time.
QIcon pictureIcon(const QString& picture, int pictureSize)
{
    return scaledPngIcon(u":/pictures/"_s + picture + u"-%1.png"_s, pictureSize);
}

QPushButton* pictureButton(QWidget* parent, const char* name, const QString& picture, const QString& hint,
                           const Rect& at, int pictureSize)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(pictureIcon(picture, pictureSize));
    b->setIconSize(QSize(pictureSize, pictureSize));
    b->setToolTip(hint);
    // Full-width katakana for the ear, and the same text as the description, so
    // a screen reader says it once; the tooltip stays as drawn.
    const QString heard = hint.normalized(QString::NormalizationForm_KC);
    b->setAccessibleName(heard);
    b->setAccessibleDescription(heard);
    place(*b, at);
    return b;
}

} // namespace

TForm1::TForm1(Platform& platform, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::WindowStaysOnTopHint)
    , m_platform{platform}
    , m_engine{platform, *this}
    , m_caption{u"Kronalo"_s}
    , m_applicationTitle{u"Kronalo"_s}
{
    setObjectName(u"Form1"_s);
    // A window to screen readers, not the unnamed pane Qt makes of a plain widget.
    setAccessibleRole(*this, QAccessible::Window);
    buildControls();
    updateAccessibleName();
    showLayout(false);
    updateWindowTitle();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(u"Timer1"_s);
    Timer1->setSingleShot(true);
    Timer1->setTimerType(Qt::PreciseTimer);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);

    // Created without waiting for the window manager's frame: the window is
    // placed again by its outer size just before it is first shown.
    m_placement = new WindowPlacement(*this, WindowPlacement::FrameWait::AtShow);
    m_propertyWatch = new X11PropertyWatch(*this);
    // Qt writes the icon name to the native window, which exists from here on.
    setWindowIconText(m_applicationTitle);

    guarded(m_platform, this, [this] { m_engine.FormCreate(); });
}

TForm1::~TForm1() = default;

void TForm1::buildControls()
{
    setFont(baseFont());
    setBackgroundColor(*this, clBtnFace);

    // The window-coloured border lies inside the widget; the frame is the window manager's.
    ClientArea = new QWidget(this);
    ClientArea->setObjectName(u"ClientArea"_s);

    Panel1 = new QFrame(ClientArea);
    Panel1->setObjectName(u"Panel1"_s);
    // Panes: Qt would offer a framed QFrame as a frame, which screen readers take for a window.
    setAccessibleRole(*Panel1, QAccessible::Pane);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setLineWidth(2);
    Panel1->setFocusPolicy(Qt::NoFocus);
    setBackgroundColor(*Panel1, state().PanelColor);

    // A fixed name, so the ten text changes a second raise no event; a screen
    // reader reads the digits as text when the user asks.
    L_SWT = new QLabel(Panel1);
    L_SWT->setObjectName(u"L_SWT"_s);
    makeSpokenLabel(*L_SWT, u"経過時間"_s);
    // Set ten times a second and never markup: spare QLabel its rich-text guess.
    L_SWT->setTextFormat(Qt::PlainText);
    L_SWT->setText(u"00:00'00\"00"_s);
    // Left-aligned in a fixed box: a narrower digit never shifts the others.
    L_SWT->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    L_SWT->setFont(makeFont(kFontMincho, 29, true, true));
    setBackgroundColor(*L_SWT, state().PanelColor);
    setTextColor(*L_SWT, state().FontColor);

    L_AlarmTime = new QLabel(u"Alarm:00:00'00\"00"_s, Panel1);
    L_AlarmTime->setObjectName(u"L_AlarmTime"_s);
    L_AlarmTime->setFont(makeFont(kFontGothic, 13));
    // Named by what it shows, times in words, as the chime label is; the hint is the description.
    L_AlarmTime->setToolTip(u"アラーム設定時間"_s);
    makeSpokenLabel(*L_AlarmTime, QString());
    L_AlarmTime->move(8, 40);
    L_AlarmTime->adjustSize();
    L_AlarmTime->setHidden(true);

    L_Chime = new QLabel(u"chime:"_s, Panel1);
    L_Chime->setObjectName(u"L_Chime"_s);
    L_Chime->setFont(makeFont(kFontGothic, 13));
    L_Chime->setToolTip(u"次のチャイムは"_s);
    makeSpokenLabel(*L_Chime, QString());
    L_Chime->move(8, 56);
    L_Chime->adjustSize();

    Panel2 = new QFrame(ClientArea);
    Panel2->setObjectName(u"Panel2"_s);
    setAccessibleRole(*Panel2, QAccessible::Pane);
    Panel2->setFrameStyle(QFrame::NoFrame);

    btn_Start = new QPushButton(u"Start"_s, Panel2);
    btn_Start->setObjectName(u"btn_Start"_s);
    btn_Start->setToolTip(u"Start/Stop"_s);
    // One name for both captions, in katakana: the window's name tells whether
    // timing runs, so a press is heard once, not also as a new button name.
    btn_Start->setAccessibleName(u"スタート/ストップ"_s);
    btn_Start->setAccessibleDescription(u"計測の開始と停止"_s);

    btn_Reset = new QPushButton(u"Reset"_s, Panel2);
    btn_Reset->setObjectName(u"btn_Reset"_s);
    btn_Reset->setToolTip(u"リセット"_s);
    btn_Reset->setAccessibleName(u"リセット"_s);
    btn_Reset->setAccessibleDescription(u"経過時間を0に戻す"_s);

    BitBtn1 = pictureButton(Panel2, "BitBtn1", u"light"_s, u"バックライトをつける"_s, {128, 0, 33, 33}, 25);
    BitBtn4 = pictureButton(Panel2, "BitBtn4", u"about"_s, u"ｳﾞｧｰｼﾞｮﾝ情報"_s, {160, 0, 33, 33}, 25);
    BitBtn2 = pictureButton(Panel2, "BitBtn2", u"alarm"_s, u"各種設定"_s, {128, 32, 33, 33}, 25);
    BitBtn3 = pictureButton(Panel2, "BitBtn3", u"mini"_s, u"拡大表示/縮小表示"_s, {160, 32, 33, 33}, 24);

    setTabOrder(btn_Start, btn_Reset);
    setTabOrder(btn_Reset, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
    setTabOrder(BitBtn2, BitBtn4);
    setTabOrder(BitBtn4, BitBtn3);

    connect(btn_Start, &QPushButton::clicked, this, &TForm1::btn_StartClick);
    connect(btn_Reset, &QPushButton::clicked, this, &TForm1::btn_ResetClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm1::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm1::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TForm1::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TForm1::BitBtn4Click);
}

void TForm1::attachWindows(TAlarmSetDlg* alarmSetDlg, TAbout* about, TF_Mes* mes, TF_CountDown* countDown,
                           TF_AddMes* addMes)
{
    m_alarmSetDlg = alarmSetDlg;
    m_about = about;
    m_mes = mes;
    m_countDown = countDown;
    m_addMes = addMes;
}

void TForm1::pressFromOutside(QPushButton& button)
{
    m_pressedFromOutside = true;
    button.click();
    m_pressedFromOutside = false;
}

void TForm1::startHeartbeat()
{
    m_heartbeatStarted = true;
    followHeartbeat();
}

void TForm1::followHeartbeat()
{
    if (!m_heartbeatStarted)
        return;
    std::uint32_t delay = 0;
    guarded(m_platform, this, [&] { delay = m_engine.nextTickDelay(); });
    Timer1->start(static_cast<int>(delay));
}

void TForm1::regionalSettingsChanged()
{
    guarded(m_platform, this, [this] { m_engine.refreshRegionalSettings(); });
    followHeartbeat();
}

// ---- handlers ----

template<typename Handler>
void TForm1::runAndAnnounce(bool tick, Handler handler)
{
    if (tick)
        guardedTick(m_platform, this, handler);
    else
        guarded(m_platform, this, handler);
    updateAccessibleName();
    followHeartbeat();
}

void TForm1::updateAccessibleName()
{
    // What holds now, never a past event: the user who comes back to the window
    // hears the present. Nothing in it changes while timing runs, so a running
    // clock is silent; each change is one name change, which a screen reader speaks.
    QString present;
    if (state().Running)
        present = state().TimeOver ? u"時間超過、計測中"_s : u"計測中"_s;
    else if (countdownVisible())
        present = u"カウントダウン中"_s;
    else if (state().ElapsedMs > 0 || state().AccumulatedMs > 0)
        present = u"停止 "_s + spokenTimes(L_SWT->text());
    else
        present = spokenTimes(L_SWT->text());
    const QString name = present + u"、"_s + kSpokenProgramName;
    if (name != accessibleName())
        setAccessibleName(name);
}

void TForm1::btn_StartClick()
{
    runAndAnnounce(false, [this] { m_engine.btn_StartClick(); });
}

void TForm1::btn_ResetClick()
{
    runAndAnnounce(false, [this] { m_engine.btn_ResetClick(); });
}

void TForm1::BitBtn1Click()
{
    guarded(m_platform, this, [this] { m_engine.BitBtn1Click(); });
    followHeartbeat();
}

void TForm1::BitBtn2Click()
{
    // One guard: a failure while applying the settings skips the label update too.
    guarded(m_platform, this, [this] {
        if (!m_alarmSetDlg)
            return;
        if (m_alarmSetDlg->Execute() == 1)
            m_engine.confirmSettings(m_alarmSetDlg->values());
        m_engine.updateLabelVisibility();
    });
    followHeartbeat();
}

void TForm1::BitBtn3Click()
{
    guarded(m_platform, this, [this] { m_engine.BitBtn3Click(); });
}

void TForm1::BitBtn4Click()
{
    guarded(m_platform, this, [this] {
        if (m_about)
            m_about->exec();
    });
}

void TForm1::Timer1Timer()
{
    // Once the window manager has framed the window, Qt has all it needs from it.
    if (isVisible() && frameGeometry() != geometry())
        m_propertyWatch->start();
    runAndAnnounce(true, [this] { m_engine.Timer1Timer(); });
}

void TForm1::setVisible(bool visible)
{
    // Before the window is mapped, so it appears in its place on its first frame.
    if (visible && m_placement->learnFrame())
        guarded(m_platform, this, [this] { m_engine.outerSizeKnown(); });
    QWidget::setVisible(visible);
}

bool TForm1::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate) {
        guarded(m_platform, this, [this] { m_engine.FormActivate(); });
        followHeartbeat();
    } else if (e->type() == QEvent::WindowBlocked) {
        // A modal window opened over this one: a handler that changed the state may
        // now wait in it (a report, a question) before it returns and sets the
        // heartbeat. The ticks inside follow the state as it is, not as it was.
        followHeartbeat();
    }
    return QWidget::event(e);
}

void TForm1::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::WindowStateChange) {
        const auto old = static_cast<QWindowStateChangeEvent*>(e)->oldState();
        updateWindowTitle();
        if ((old & Qt::WindowMinimized) && !(windowState() & Qt::WindowMinimized))
            runAndAnnounce(false, [this] { m_engine.AppRestore(); });
    }
    QWidget::changeEvent(e);
}

void TForm1::closeEvent(QCloseEvent* e)
{
    bool mayClose = false;
    guarded(m_platform, this, [&] { mayClose = m_engine.FormCloseQuery(); });
    if (!mayClose) {
        e->ignore();
        return;
    }
    e->accept();
    // The notice or the countdown may still be open; closing this window ends the program.
    QCoreApplication::quit();
}

// ---- MainView ----

void TForm1::setCaption(const std::string& text)
{
    m_caption = shownText(text);
    updateWindowTitle();
}

void TForm1::setApplicationTitle(const std::string& text)
{
    m_applicationTitle = shownText(text);
    // Qt writes _NET_WM_ICON_NAME, the icon name every taskbar of today reads,
    // and only when it changed.
    setWindowIconText(m_applicationTitle);
    updateWindowTitle();
}

void TForm1::updateWindowTitle()
{
    // A desktop shows the minimised program by the application title, as a taskbar would.
    if (windowState() & Qt::WindowMinimized)
        setWindowTitle(m_applicationTitle);
    else
        setWindowTitle(m_caption);
}

void TForm1::setElapsedText(const std::string& text)
{
    L_SWT->setText(shownText(text));
}

void TForm1::setElapsedFontColor(TColor color)
{
    setTextColor(*L_SWT, color);
}

void TForm1::setLabelFontColor(TColor color)
{
    setTextColor(*L_AlarmTime, color);
    setTextColor(*L_Chime, color);
}

void TForm1::setPanelColor(TColor color)
{
    setBackgroundColor(*Panel1, color);
    setBackgroundColor(*L_SWT, color);
}

void TForm1::setStartCaption(const std::string& text)
{
    btn_Start->setText(shownText(text));
}

void TForm1::setResetEnabled(bool enabled)
{
    btn_Reset->setEnabled(enabled);
}

void TForm1::setAlarmLabelCaption(const std::string& text)
{
    L_AlarmTime->setText(shownText(text));
    L_AlarmTime->adjustSize();
}

void TForm1::setAlarmLabelVisible(bool visible)
{
    L_AlarmTime->setVisible(visible);
}

void TForm1::setChimeLabelCaption(const std::string& text)
{
    L_Chime->setText(shownText(text));
    L_Chime->adjustSize();
}

void TForm1::setChimeLabelHint(const std::string& text)
{
    setHint(*L_Chime, shownText(text));
}

void TForm1::setChimeLabelVisible(bool visible)
{
    L_Chime->setVisible(visible);
}

WindowPos TForm1::windowPos() const
{
    const QPoint p = m_placement->outerPos();
    return {p.x(), p.y()};
}

void TForm1::moveWindow(WindowPos pos)
{
    m_placement->moveOuter(QPoint(pos.left, pos.top));
}

int TForm1::windowWidth() const
{
    return m_placement->outerSize().width();
}

int TForm1::windowHeight() const
{
    return m_placement->outerSize().height();
}

void TForm1::showLayout(bool compact)
{
    // Read before the resize: on a dense screen the position comes from the window
    // system, which moves the window about while it takes the new size.
    if (m_placement)
        m_placement->holdPosition();
    const LayoutTable& t = compact ? kCompact : kNormal;
    setFixedSize(t.client.width() + 2 * kBorder, t.client.height() + 2 * kBorder);
    ClientArea->setGeometry(kBorder, kBorder, t.client.width(), t.client.height());
    place(*Panel1, 0, 0, t.client.width(), t.client.height() - t.stripHeight);
    place(*Panel2, 0, t.client.height() - t.stripHeight, t.client.width(), t.stripHeight);
    place(*btn_Start, t.start);
    place(*btn_Reset, t.reset);
    place(*BitBtn3, t.toggle);
    for (QWidget* w : {static_cast<QWidget*>(BitBtn1), static_cast<QWidget*>(BitBtn2), static_cast<QWidget*>(BitBtn4),
                       static_cast<QWidget*>(L_AlarmTime), static_cast<QWidget*>(L_Chime)})
        w->setVisible(t.extras);
    place(*L_SWT, 8, 8, t.elapsed.width(), t.elapsed.height());
    QFont f = L_SWT->font();
    f.setPixelSize(t.elapsedPixels);
    L_SWT->setFont(f);
}

void TForm1::showCountdown()
{
    if (!m_countDown)
        return;
    // A click on Start gave the program the keyboard. A press from a shortcut or
    // the command line left it in the program the user types in, where a Space
    // typed during the count must not land on its abort button.
    if (m_pressedFromOutside || !holdsKeyboard())
        showQuietly(*m_countDown);
    else
        m_countDown->show();
}

void TForm1::hideCountdown()
{
    if (m_countDown)
        m_countDown->hide();
}

bool TForm1::countdownVisible() const
{
    return m_countDown && m_countDown->isVisible();
}

void TForm1::setCountdownLabel(const std::string& text)
{
    if (m_countDown)
        m_countDown->setCount(shownText(text));
}

void TForm1::showNotice()
{
    if (!m_mes)
        return;
    // Above every window. The keyboard goes to it only from another window of the
    // program (where a screen reader then reads it): taken from a program the
    // user types in, the keys would press OK or Start. There only a click, or
    // the desktop's switcher, gives it the focus.
    if (holdsKeyboard() && !m_mes->isVisible()) {
        m_mes->show();
        m_mes->activateWindow();
    } else {
        showQuietly(*m_mes);
    }
}

bool TForm1::askYesNo(const std::string& text, const std::string& argument)
{
    QString shown = shownText(text);
    if (const auto at = shown.indexOf(u"%s"); at >= 0)
        shown.replace(at, 2, shownText(argument));
    QMessageBox box(QMessageBox::Question, shownText(m_platform.applicationTitle()), shown,
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setObjectName(u"Question"_s);
    box.button(QMessageBox::Yes)->setText(u"はい(&Y)"_s);
    box.button(QMessageBox::No)->setText(u"いいえ(&N)"_s);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

bool TForm1::alarmBoxChecked() const
{
    return m_alarmSetDlg && m_alarmSetDlg->alarmChecked();
}

bool TForm1::forceStopBoxChecked() const
{
    return m_alarmSetDlg && m_alarmSetDlg->forceStopChecked();
}

} // namespace kronalo
