// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Message/TF_Mes.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "core/timing/MainEngine.h"
#include "ui/shared/Accessibility.h"
#include "ui/shared/Centering.h"
#include "ui/shared/Colors.h"
#include "ui/shared/Fonts.h"
#include "ui/shared/Guard.h"
#include "ui/shared/KeyAnswerFilter.h"
#include "ui/shared/Layout.h"

using namespace Qt::Literals::StringLiterals;

namespace kronalo {

TF_Mes::TF_Mes(NoticeEvents& engine, Platform& platform, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
    , m_engine{engine}
    , m_platform{platform}
    , m_blinkOrigin{platform.tickCount()}
{
    setObjectName(u"F_Mes"_s);
    setWindowTitle(u"Time Over!"_s);
    // Named in Japanese for the ear. A screen reader speaks a dialog's description
    // when it arrives, and not a short label of its own: the message goes there too.
    setAccessibleName(u"時間超過"_s);
    setAccessibleDescription(u"時間です"_s);
    setModal(false);
    setFixedSize(294, 95);
    setFont(baseFont());
    setBackgroundColor(*this, m_backColor);

    Label1 = new QLabel(u"時間です"_s, this);
    Label1->setObjectName(u"Label1"_s);
    // Named by its text and readable as text, as the other windows' displays are.
    makeReadableLabel(*Label1, QString());
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label1->setFont(makeFont(kFontPGothic, 21, true));
    setTextColor(*Label1, m_labelColor);
    place(*Label1, 96, 24, 86, 21);

    BTN_ok = new QPushButton(u"OK"_s, this);
    BTN_ok->setObjectName(u"BTN_ok"_s);
    BTN_ok->setAccessibleName(BTN_ok->text());
    BTN_ok->setDefault(true);
    place(*BTN_ok, 80, 64, 129, 25);
    connectGuarded(m_platform, BTN_ok, &QPushButton::clicked, this, &TF_Mes::BTN_okClick);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(u"Timer1"_s);
    Timer1->setSingleShot(true);
    Timer1->setTimerType(Qt::PreciseTimer);
    connectGuarded(m_platform, Timer1, &QTimer::timeout, this, &TF_Mes::Timer1Timer);
    centreOnFirstShowing(*this, m_platform, CentreArea::Desktop);

    // As on the error reports: a key answers the notice only once pressed while
    // it had the focus, never one on its way to the program the user typed in.
    new KeyAnswerFilter(*this);
}

void TF_Mes::FormActivate()
{
    m_engine.noticeActivate();
}

void TF_Mes::BTN_okClick()
{
    m_engine.noticeOk();
    hide();
}

void TF_Mes::Timer1Timer()
{
    const NoticeBlink blink = NoticeEvents::nextNoticeBlink(m_labelColor);
    showBlink(blink);
    m_platform.flashWindow(WindowId::Notice, blink.flash);
    if (isVisible())
        waitForNextHalf();
}

void TF_Mes::showBlink(const NoticeBlink& blink)
{
    m_labelColor = blink.fontColor;
    m_backColor = blink.backColor;
    setTextColor(*Label1, blink.fontColor);
    setBackgroundColor(*this, blink.backColor);
}

void TF_Mes::waitForNextHalf()
{
    const std::uint32_t since = m_platform.tickCount() - m_blinkOrigin;
    Timer1->start(static_cast<int>(NoticeEvents::kNoticeBlinkMs - since % NoticeEvents::kNoticeBlinkMs));
}

bool TF_Mes::event(QEvent* e)
{
    // A window manager may report the activation of a click on OK after the
    // notice has closed: that one must not loop the alarm again.
    if (e->type() == QEvent::WindowActivate && isVisible())
        guarded(m_platform, this, [this] { FormActivate(); });
    return QDialog::event(e);
}

void TF_Mes::keyPressEvent(QKeyEvent* e)
{
    // Only OK stops the alarm sound. The dialog's cancel key (Esc) would hide the
    // notice and leave the sound looping with nothing on screen to stop it.
    if (e->matches(QKeySequence::Cancel)) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TF_Mes::hideEvent(QHideEvent* e)
{
    // Hidden, the blink costs nothing; shown again, it is in the half it would have reached.
    Timer1->stop();
    QDialog::hideEvent(e);
}

void TF_Mes::showEvent(QShowEvent* e)
{
    const std::uint32_t since = m_platform.tickCount() - m_blinkOrigin;
    showBlink(NoticeEvents::noticeBlinkAfter(since / NoticeEvents::kNoticeBlinkMs));
    waitForNextHalf();
    QDialog::showEvent(e);
}

} // namespace kronalo
