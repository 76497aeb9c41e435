// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/AboutDlg/AboutDlg.h"

#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "core/Version.h"
#include "core/timing/AppNames.h"
#include "ui/shared/Centering.h"
#include "ui/shared/Fonts.h"
#include "ui/shared/Guard.h"
#include "ui/shared/PngIcon.h"

using namespace Qt::Literals::StringLiterals;

namespace kronalo {

namespace {

// The 96-dpi layout: left, top, width, height. Labels take their width and
// height from their text; only their top-left corner is fixed.
constexpr QRect kClient{0, 0, 224, 146};
constexpr QRect kBevel1{8, 8, 209, 105};
constexpr QRect kImage1{12, 12, 33, 33};
constexpr QPoint kLabel3{76, 12};
constexpr QPoint kLabel1{52, 28};
constexpr QPoint kLabel2{64, 64};
constexpr QPoint kLabel4{64, 88};
constexpr QRect kButton1{24, 120, 73, 25};
constexpr QRect kButton2{136, 120, 75, 25};

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text, QPoint topLeft)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAccessibleName(text);
    label->move(topLeft);
    label->adjustSize();
    return label;
}

} // namespace

TAbout::TAbout(kronalo::Platform& platform, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
    , m_platform(platform)
{
    setObjectName(u"About"_s);
    setWindowTitle(u"About"_s);
    // Named in Japanese for the ear; the caption stays as drawn.
    setAccessibleName(u"バージョン情報"_s);
    setFont(kronalo::baseFont());
    setFixedSize(kClient.size());
    // Modal to the main window only: the help viewer it opens must stay usable.
    setWindowModality(Qt::WindowModal);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(u"Bevel1"_s);
    Bevel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Bevel1->setGeometry(kBevel1);
    Bevel1->setAccessibleName(u"クロナロについて"_s);

    Image1 = new QLabel(this);
    Image1->setObjectName(u"Image1"_s);
    Image1->setGeometry(kImage1);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setPixmap(QPixmap::fromImage(kronalo::readPng(u":/icons/kronalo-32.png"_s)));
    Image1->setAccessibleName(u"クロナロのアイコン"_s);

    Label3 = makeLabel(this, u"Label3"_s, u"ワープロ検定の練習に"_s, kLabel3);
    Label1 = makeLabel(this, u"Label1"_s, u"Kronalo"_s, kLabel1);
    Label1->setFont(kronalo::makeFont(kronalo::kFontTimes, 32, true, true));
    Label2 = makeLabel(this, u"Label2"_s, u"Ver."_s, kLabel2);
    Label4 = makeLabel(this, u"Label4"_s, u"Kronalo 開発チーム"_s, kLabel4);

    Button1 = new QPushButton(u"OK"_s, this);
    Button1->setObjectName(u"Button1"_s);
    Button1->setGeometry(kButton1);
    Button1->setAccessibleName(u"OK"_s);
    Button2 = new QPushButton(u"ヘルプ"_s, this);
    Button2->setObjectName(u"Button2"_s);
    Button2->setGeometry(kButton2);
    Button2->setAccessibleName(u"ヘルプ"_s);
    Button2->setAccessibleDescription(u"ヘルプの目次を開きます"_s);
    setTabOrder(Button1, Button2);
    Button1->setFocus();

    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    kronalo::connectGuarded(m_platform, Button2, &QPushButton::clicked, this, &TAbout::Button2Click);

    kronalo::centreOnFirstShowing(*this, m_platform, kronalo::CentreArea::Desktop);
    FormCreate();
}

TAbout::~TAbout() = default;

void TAbout::FormCreate()
{
    const QString version = QString::fromUtf8(kronalo::kVersionText);
    Label2->setText(version);
    Label2->setAccessibleName(version);
    Label2->adjustSize();
}

void TAbout::showEvent(QShowEvent* e)
{
    // Sized to its title when shown: the title's face, which no other window
    // draws, is then read only by a user who opens the box.
    Label1->adjustSize();
    QDialog::showEvent(e);
}

void TAbout::Button2Click()
{
    m_platform.showHelp(kronalo::kHelpFile, kronalo::HelpCommand::Contents, 1);
}

} // namespace kronalo
