// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/CountDwn/TF_CountDown.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>

#include "platform/Platform.h"
#include "ui/shared/Accessibility.h"
#include "ui/shared/Centering.h"
#include "ui/shared/Colors.h"
#include "ui/shared/Fonts.h"
#include "ui/shared/Guard.h"
#include "ui/shared/Layout.h"

using namespace Qt::Literals::StringLiterals;

namespace kronalo {

TF_CountDown::TF_CountDown(Platform& platform, QWidget* parent)
    // A caption bar without buttons: the abort button is the only way to close it.
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
    , m_platform{platform}
{
    setObjectName(u"F_CountDown"_s);
    setWindowTitle(u"CountDown"_s);
    setAccessibleRole(*this, QAccessible::Window);
    // Named in Japanese for the ear; the caption stays as drawn.
    setAccessibleName(u"カウントダウン"_s);
    setFixedSize(197, 132);
    setFont(baseFont());
    setBackgroundColor(*this, clBtnFace);

    Label1 = new QLabel(u"CD"_s, this);
    Label1->setObjectName(u"Label1"_s);
    // The digit changes every second: read when asked for, under a fixed name.
    makeReadableLabel(*Label1, u"開始までの秒数"_s);
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label1->setFont(makeFont(kFontGothic, 96));
    place(*Label1, 0, 0, 197, 97);

    Button1 = new QPushButton(u"中\u3000断"_s, this);
    Button1->setObjectName(u"Button1"_s);
    Button1->setAccessibleName(Button1->text());
    place(*Button1, 48, 104, 97, 25);
    setFocusProxy(Button1);

    connectGuarded(m_platform, Button1, &QPushButton::clicked, this, &TF_CountDown::Button1Click);
    centreOnFirstShowing(*this, m_platform, CentreArea::Desktop);
}

void TF_CountDown::setCount(const QString& text)
{
    Label1->setText(text);
    // The seconds left are what the user waits for: each one is a new window
    // name, which a screen reader speaks once.
    bool isNumber = false;
    const int left = text.toInt(&isNumber);
    const QString name = isNumber ? u"あと%1秒"_s.arg(left) : u"カウントダウン"_s;
    if (name != accessibleName())
        setAccessibleName(name);
}

void TF_CountDown::FormActivate()
{
    m_platform.setTopmost(WindowId::CountDown);
}

void TF_CountDown::Button1Click()
{
    // Aborting only hides the window; the engine sees that it is no longer shown.
    hide();
}

bool TF_CountDown::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate)
        guarded(m_platform, this, [this] { FormActivate(); });
    return QWidget::event(e);
}

} // namespace kronalo
