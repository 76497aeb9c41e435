// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/AddMes/AddMes.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/Failure.h"
#include "core/chimes/TimeText.h"
#include "platform/Platform.h"
#include "platform/qt/TextCodec.h"
#include "ui/shared/Centering.h"
#include "ui/shared/Fonts.h"
#include "ui/shared/Guard.h"
#include "ui/shared/Layout.h"
#include "ui/shared/Text.h"
#include "ui/widgets/OneLineEdit.h"

using namespace Qt::Literals::StringLiterals;

namespace kronalo {

namespace {

// The design's outer size is 240 x 145 with a sizeable frame; Qt sizes the
// client area, which that frame leaves at about 224 x 106.
constexpr int kClientWidth = 224;
constexpr int kClientHeight = 106;

} // namespace

TF_AddMes::TF_AddMes(const RegionalSettings& regional, Platform& platform, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                          | Qt::WindowCloseButtonHint)
    , m_regional{regional}
    , m_platform{platform}
{
    setObjectName(u"F_AddMes"_s);
    setWindowTitle(u"アラームの追加/編集"_s);
    setFont(baseFont());
    setBackgroundRole(QPalette::Button);
    resize(kClientWidth, kClientHeight);

    Label1 = new QLabel(u"時刻"_s, this);
    Label1->setObjectName(u"Label1"_s);
    place(*Label1, 8, 16, 24, 12);
    Label2 = new QLabel(u"ﾒｯｾｰｼﾞ"_s, this);
    Label2->setObjectName(u"Label2"_s);
    place(*Label2, 8, 48, 38, 12);

    // Created in tab order: time, message, OK, Cancel.
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(u"Edit1"_s);
    Edit1->setAccessibleName(u"時刻"_s);
    // The forms the time takes, for whoever cannot see the example in the list.
    Edit1->setAccessibleDescription(
        u"時、時:分、時:分:秒のいずれか。例 9:30 または 13:05:00。前か後ろに AM か PM も付けられます"_s);
    place(*Edit1, 48, 16, 169, 20);
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(u"Edit2"_s);
    Edit2->setAccessibleName(u"メッセージ"_s);
    place(*Edit2, 48, 48, 169, 20);
    // The captions name their fields by the fields' names, so each is heard once.
    Label1->setBuddy(Edit1);
    Label1->setAccessibleName(Edit1->accessibleName());
    Label2->setBuddy(Edit2);
    Label2->setAccessibleName(Edit2->accessibleName());
    // Each field is one part of one line of the data file, of any length.
    keepOnOneLine(*Edit1);
    keepOnOneLine(*Edit2);

    Button1 = new QPushButton(u"O　K"_s, this);
    Button1->setObjectName(u"Button1"_s);
    Button1->setAccessibleName(u"OK"_s);
    Button1->setDefault(true);
    place(*Button1, 56, 80, 75, 25);
    Button2 = new QPushButton(u"キャンセル"_s, this);
    Button2->setObjectName(u"Button2"_s);
    Button2->setAccessibleName(u"キャンセル"_s);
    place(*Button2, 144, 80, 75, 25);

    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, Button1);
    setTabOrder(Button1, Button2);

    connectGuarded(m_platform, Button1, &QPushButton::clicked, this, &TF_AddMes::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    // The first showing starts in the time field; later ones where the user left off.
    Edit1->setFocus();
    centreOnFirstShowing(*this, m_platform, CentreArea::Screen);
}

TF_AddMes::~TF_AddMes() = default;

int TF_AddMes::Execute()
{
    if (m_lastFocus)
        m_lastFocus->setFocus();
    return exec() == QDialog::Accepted ? 1 : 2;
}

void TF_AddMes::done(int result)
{
    m_lastFocus = focusWidget();
    QDialog::done(result);
}

void TF_AddMes::setEntry(const std::string& timeText, const std::string& message)
{
    Edit1->setText(shownText(timeText));
    showBytes(*Edit2, message);
}

std::string TF_AddMes::timeText() const
{
    return encodeText(Edit1->text());
}

std::string TF_AddMes::messageText() const
{
    return shownBytes(*Edit2);
}

void TF_AddMes::Button1Click()
{
    try {
        // Typed, perhaps with an input method left on: "１３：４５" is 13:45.
        const double time = parseTypedTimeText(timeText(), m_regional);
        Edit1->setText(decodeText(FormatTimeText(time, m_regional)));
    } catch (const Failure&) {
        // An unreadable time keeps the editor open, as typed, without a message;
        // the beep tells it was refused, and the focus goes back to the time.
        m_platform.beep(BeepKind::Ok);
        Edit1->setFocus();
        return;
    }
    accept();
}

void TF_AddMes::keyPressEvent(QKeyEvent* event)
{
    // No button answers Esc here: a half-typed entry is not thrown away by a slip.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace kronalo
