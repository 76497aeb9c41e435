// SPDX-License-Identifier: GPL-3.0-or-later
// The program's real windows on a fake platform whose executable sits in a fresh
// folder of its own: no settings file is read and nothing is written elsewhere.
// The test owns the clock: tick() moves it on and runs one heartbeat.
#pragma once

#include <cstdint>
#include <memory>

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include "tests/support/FakePlatform.h"
#include "ui/AboutDlg/AboutDlg.h"
#include "ui/AddMes/AddMes.h"
#include "ui/AlSetDlg/AlSetDlg.h"
#include "ui/CountDwn/TF_CountDown.h"
#include "ui/Message/TF_Mes.h"
#include "ui/ProgramWindows.h"
#include "ui/main_window/TForm1.h"

namespace kronalo::test {

// The fake platform with the program's folder, and the main window's heartbeat.
struct ProgramFolderFixture {
    QTemporaryDir root;
    FakePlatform platform;
    // The program's folder, which is also its configuration folder.
    const QDir dir{QString::fromStdString(platform.placeProgramIn(root.path().toStdString()))};
    TForm1* form = nullptr;

    void tick(std::uint32_t ms = 100)
    {
        platform.advance(ms);
        form->Timer1Timer();
    }
};

// The main window alone.
struct MainWindowFixture : ProgramFolderFixture {
    std::unique_ptr<TForm1> ownForm = std::make_unique<TForm1>(platform);

    MainWindowFixture() { form = ownForm.get(); }
};

// All six windows, made and wired as the program makes them.
struct AllWindowsFixture : ProgramFolderFixture {
    ProgramWindows windows{platform};
    TAlarmSetDlg* const alarmSetDlg = &windows.alarmSetDlg();
    TAbout* const about = &windows.about();
    TF_Mes* const mes = &windows.mes();
    TF_CountDown* const countDown = &windows.countDown();
    TF_AddMes* const addMes = &windows.addMes();

    AllWindowsFixture() { form = &windows.form(); }
};

} // namespace kronalo::test
