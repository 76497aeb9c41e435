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
#include "ui/main_window/TForm1.h"

using namespace Qt::Literals::StringLiterals;

namespace kronalo::test {

// The main window alone.
struct MainWindowFixture {
    QTemporaryDir root;
    FakePlatform platform;
    // The program's folder, which is also its configuration folder.
    const QDir dir{QString::fromStdString(platform.placeProgramIn(root.path().toStdString()))};
    std::unique_ptr<TForm1> form;

    MainWindowFixture() { form = std::make_unique<TForm1>(platform); }
    void tick(std::uint32_t ms = 100)
    {
        platform.advance(ms);
        form->Timer1Timer();
    }
};

// All six windows, made in the program's order and handed to the main window.
struct AllWindowsFixture : MainWindowFixture {
    std::unique_ptr<TAlarmSetDlg> alarmSetDlg;
    std::unique_ptr<TAbout> about;
    std::unique_ptr<TF_Mes> mes;
    std::unique_ptr<TF_CountDown> countDown;
    std::unique_ptr<TF_AddMes> addMes;

    AllWindowsFixture()
    {
        alarmSetDlg = std::make_unique<TAlarmSetDlg>(form->state(), platform);
        about = std::make_unique<TAbout>(platform);
        mes = std::make_unique<TF_Mes>(form->engine(), platform);
        countDown = std::make_unique<TF_CountDown>(platform);
        addMes = std::make_unique<TF_AddMes>(form->engine().regional(), platform);
        form->attachWindows(alarmSetDlg.get(), about.get(), mes.get(), countDown.get(), addMes.get());
    }
};

} // namespace kronalo::test
