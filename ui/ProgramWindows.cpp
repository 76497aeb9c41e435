// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ProgramWindows.h"

#include <string>

#include <QApplication>
#include <QFont>
#include <QPushButton>
#include <QString>

#include "core/timing/AppNames.h"
#include "platform/qt/LinuxPlatform.h"
#include "ui/AboutDlg/AboutDlg.h"
#include "ui/AddMes/AddMes.h"
#include "ui/AlSetDlg/AlSetDlg.h"
#include "ui/CountDwn/TF_CountDown.h"
#include "ui/Message/TF_Mes.h"
#include "ui/help/HelpViewer.h"
#include "ui/main_window/TForm1.h"
#include "ui/shared/Fonts.h"
#include "ui/shared/HelpKey.h"

namespace kronalo {

namespace {

// A line edit lays out its empty text in the application's font before it takes
// its window's, which read a face none of these windows draws (some 300 KiB,
// which only a message box or a tooltip needs). While they are made, the
// application's font is theirs; every window sets its own, so none keeps it.
class WindowsFont {
public:
    WindowsFont() : m_font(QApplication::font()) { QApplication::setFont(baseFont()); }
    ~WindowsFont() { QApplication::setFont(m_font); }
    WindowsFont(const WindowsFont&) = delete;
    WindowsFont& operator=(const WindowsFont&) = delete;

private:
    const QFont m_font;
};

} // namespace

void attachSettingsPartners(TAlarmSetDlg& alarmSetDlg, TF_AddMes& addMes)
{
    alarmSetDlg.attachEditor(&addMes);
}

ProgramWindows::ProgramWindows(Platform& platform, const RegisterWindow& registerWindow)
{
    create(platform, registerWindow);
}

ProgramWindows::ProgramWindows(LinuxPlatform& platform) : m_linuxPlatform(&platform)
{
    // The help file keeps its fixed name; the viewer resolves it to our bundled help.
    platform.setHelpHandler([this](const std::string& file, HelpCommand command, int data) {
        if (!m_helpViewer)
            m_helpViewer = std::make_unique<HelpViewer>();
        m_helpViewer->open(file, command, data);
    });
    create(platform, [&platform](WindowId id, QWidget* window) { platform.registerWindow(id, window); });

    TForm1* form = m_form.get();
    QObject::connect(&platform, &LinuxPlatform::regionalSettingsChanged, form,
                     [form] { form->regionalSettingsChanged(); });
}

ProgramWindows::~ProgramWindows()
{
    if (m_linuxPlatform)
        m_linuxPlatform->setHelpHandler({});
}

void ProgramWindows::create(Platform& platform, const RegisterWindow& registerWindow)
{
    const WindowsFont font;
    const auto enrol = [&registerWindow](WindowId id, QWidget* window) {
        if (registerWindow)
            registerWindow(id, window);
    };

    // 1: the main window; its creation reads the settings and the chime list.
    m_form = std::make_unique<TForm1>(platform);
    enrol(WindowId::Main, m_form.get());
    MainEngine& engine = m_form->engine();

    // 2, 3: the settings dialog and the About box. They block the main window
    // while open, but not the help viewer they may open.
    m_alarmSetDlg = std::make_unique<TAlarmSetDlg>(m_form->state(), platform, m_form.get());
    m_alarmSetDlg->setWindowModality(Qt::WindowModal);
    m_about = std::make_unique<TAbout>(platform, m_form.get());
    m_about->setWindowModality(Qt::WindowModal);

    // 4, 5: the notice (its blink keeps the phase it has from now on) and the countdown window.
    m_mes = std::make_unique<TF_Mes>(engine, platform);
    enrol(WindowId::Notice, m_mes.get());
    m_countDown = std::make_unique<TF_CountDown>(platform);
    enrol(WindowId::CountDown, m_countDown.get());

    // 6: the chime entry editor, which the settings dialog opens.
    m_addMes = std::make_unique<TF_AddMes>(engine.regional(), platform, m_alarmSetDlg.get());
    attachSettingsPartners(*m_alarmSetDlg, *m_addMes);

    m_form->attachWindows(m_alarmSetDlg.get(), m_about.get(), m_mes.get(), m_countDown.get(), m_addMes.get());

    // F1 opens the help at the topic of the window it is pressed in; in the
    // settings dialog, at the page shown, as its help button does.
    giveHelpKey(*m_form, platform, kHelpMainWindow);
    giveHelpKey(*m_alarmSetDlg, platform, [dialog = m_alarmSetDlg.get()] { dialog->Button2Click(); });
    giveHelpKey(*m_about, platform, kHelpAbout);
    giveHelpKey(*m_mes, platform, kHelpNotice);
    giveHelpKey(*m_countDown, platform, kHelpCountdown);
    giveHelpKey(*m_addMes, platform, kHelpChimeEditor);
}

void ProgramWindows::pressButton(ButtonAction action)
{
    if (QApplication::activeModalWidget())
        return;
    QPushButton* button = m_form->btn_Start;
    if (action == ButtonAction::Reset)
        button = m_form->btn_Reset;
    else if (action == ButtonAction::Backlight)
        button = m_form->BitBtn1;
    m_form->pressFromOutside(*button);
}

} // namespace kronalo
