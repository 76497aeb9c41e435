// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: the elapsed-time display above a strip of buttons. It shows
// what the engine tells it and forwards every click to the engine; the other
// windows are reached through the pointers attachWindows() hands over.
#pragma once

#include <memory>

#include <QWidget>

#include "core/timing/MainEngine.h"
#include "core/timing/MainView.h"

class QFrame;
class QLabel;
class QPushButton;
class QTimer;

namespace kronalo {

class Platform;
class TAbout;
class TAlarmSetDlg;
class TF_Mes;
class TF_CountDown;
class TF_AddMes;
class WindowPlacement;
class X11PropertyWatch;

class TForm1 final : public QWidget, public MainView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm1)

public:
    // Width of the window-coloured border inside the frame, around the client area.
    static constexpr int kBorder = 5;

    // Runs the engine's creation step (settings, chime list) inside the guard.
    explicit TForm1(Platform& platform, QWidget* parent = nullptr);
    ~TForm1() override;

    MainEngine& engine() { return m_engine; }
    // What the windows read of the engine: its state, never to change it.
    const MainState& state() const { return m_engine.state(); }

    // Null pointers are allowed: the window then does without that partner.
    void attachWindows(TAlarmSetDlg* alarmSetDlg, TAbout* about, TF_Mes* mes, TF_CountDown* countDown,
                       TF_AddMes* addMes);
    // Presses a button for a shortcut or the command line, as a click would,
    // but whatever it opens leaves the keyboard where it is.
    void pressFromOutside(QPushButton& button);
    // The heartbeat starts only once every window exists. It sleeps until the
    // engine's next moment, and is set again after every tick and every handler.
    void startHeartbeat();

    // The desktop changed its regional settings.
    void regionalSettingsChanged();

    // Where Qt calls in: each runs the engine handler of the same name inside the guard.
    void btn_StartClick();
    void btn_ResetClick();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void Timer1Timer();

    // The first showing places the window again once its frame is known.
    void setVisible(bool visible) override;

    // MainView.
    void setCaption(const std::string& text) override;
    void setApplicationTitle(const std::string& text) override;
    void setElapsedText(const std::string& text) override;
    void setElapsedFontColor(TColor color) override;
    void setLabelFontColor(TColor color) override;
    void setPanelColor(TColor color) override;
    void setStartCaption(const std::string& text) override;
    void setResetEnabled(bool enabled) override;
    void setAlarmLabelCaption(const std::string& text) override;
    void setAlarmLabelVisible(bool visible) override;
    void setChimeLabelCaption(const std::string& text) override;
    void setChimeLabelHint(const std::string& text) override;
    void setChimeLabelVisible(bool visible) override;
    WindowPos windowPos() const override;
    void moveWindow(WindowPos pos) override;
    int windowWidth() const override;
    int windowHeight() const override;
    void showLayout(bool compact) override;
    void showCountdown() override;
    void hideCountdown() override;
    bool countdownVisible() const override;
    void setCountdownLabel(const std::string& text) override;
    void showNotice() override;
    bool askYesNo(const std::string& text, const std::string& argument) override;
    bool alarmBoxChecked() const override;
    bool forceStopBoxChecked() const override;

    // Controls, named as the rest of the program knows them.
    QWidget* ClientArea = nullptr;
    QFrame* Panel1 = nullptr;
    QLabel* L_SWT = nullptr;
    QLabel* L_AlarmTime = nullptr;
    QLabel* L_Chime = nullptr;
    QFrame* Panel2 = nullptr;
    QPushButton* btn_Start = nullptr;
    QPushButton* btn_Reset = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn4 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QPushButton* BitBtn3 = nullptr;
    QTimer* Timer1 = nullptr;

protected:
    bool event(QEvent* e) override;
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void buildControls();
    // Sets the heartbeat for the engine's next moment, once it has started.
    void followHeartbeat();
    void updateWindowTitle();
    // Runs one engine handler inside the guard and tells screen readers about the
    // state it changed: timing started or stopped, the display back at zero, the
    // time over.
    template<typename Handler>
    void runAndAnnounce(bool tick, Handler handler);
    // The window's name for screen readers, which says what holds now.
    void updateAccessibleName();

    Platform& m_platform;
    MainEngine m_engine;
    TAlarmSetDlg* m_alarmSetDlg = nullptr;
    TAbout* m_about = nullptr;
    TF_Mes* m_mes = nullptr;
    TF_CountDown* m_countDown = nullptr;
    TF_AddMes* m_addMes = nullptr;

    QString m_caption;
    QString m_applicationTitle;
    // Places the window by its outer frame; a child of this window.
    WindowPlacement* m_placement = nullptr;
    // Its title and icon name change every tick; what the desktop answers must not wake us.
    X11PropertyWatch* m_propertyWatch = nullptr;
    bool m_heartbeatStarted = false;
    // A button is being pressed from outside the program.
    bool m_pressedFromOutside = false;
};

} // namespace kronalo
