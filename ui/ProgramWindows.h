// SPDX-License-Identifier: GPL-3.0-or-later
// The program's six windows, made in the program's order and handed to one
// another. The program and the window tests build them here alike.
#pragma once

#include <functional>
#include <memory>

#include "core/cli/CommandLine.h"
#include "platform/Platform.h"

class QWidget;

namespace kronalo {

class HelpViewer;
class LinuxPlatform;
class TAbout;
class TAlarmSetDlg;
class TF_AddMes;
class TF_CountDown;
class TF_Mes;
class TForm1;

// The settings dialog opens the chime entry editor.
void attachSettingsPartners(TAlarmSetDlg& alarmSetDlg, TF_AddMes& addMes);

class ProgramWindows final {
public:
    // Tells a platform of each window it acts on, as soon as the window exists.
    using RegisterWindow = std::function<void(WindowId id, QWidget* window)>;

    explicit ProgramWindows(Platform& platform, const RegisterWindow& registerWindow = {});
    // On the real platform the windows are registered with it, help opens in the
    // help viewer, and the main window follows the desktop's regional settings.
    explicit ProgramWindows(LinuxPlatform& platform);
    ~ProgramWindows();
    ProgramWindows(const ProgramWindows&) = delete;
    ProgramWindows& operator=(const ProgramWindows&) = delete;

    TForm1& form() { return *m_form; }
    TAlarmSetDlg& alarmSetDlg() { return *m_alarmSetDlg; }
    TAbout& about() { return *m_about; }
    TF_Mes& mes() { return *m_mes; }
    TF_CountDown& countDown() { return *m_countDown; }
    TF_AddMes& addMes() { return *m_addMes; }

    // Presses a main-window button as a click would, for a shortcut or the
    // command line: a disabled button does nothing, and neither does a window
    // that a dialog of its own blocks; nothing it opens takes the keyboard.
    void pressButton(ButtonAction action);

private:
    void create(Platform& platform, const RegisterWindow& registerWindow);

    LinuxPlatform* m_linuxPlatform = nullptr;
    // Made when help is first asked for: most runs never open it.
    std::unique_ptr<HelpViewer> m_helpViewer;
    // In the order of creation, so they go in the reverse order.
    std::unique_ptr<TForm1> m_form;
    std::unique_ptr<TAlarmSetDlg> m_alarmSetDlg;
    std::unique_ptr<TAbout> m_about;
    std::unique_ptr<TF_Mes> m_mes;
    std::unique_ptr<TF_CountDown> m_countDown;
    std::unique_ptr<TF_AddMes> m_addMes;
};

} // namespace kronalo
