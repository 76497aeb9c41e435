// SPDX-License-Identifier: GPL-3.0-or-later
// The operating-system services on Linux, through Qt, X11 and POSIX.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QCollator>
#include <QObject>
#include <QPointer>
#include <QString>

#include "platform/Platform.h"
#include "platform/qt/SoundOutput.h"
#include "platform/qt/X11WindowState.h"

class QWidget;

namespace kronalo {

class LinuxPlatform final : public QObject, public Platform {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LinuxPlatform)

public:
    using HelpHandler = std::function<void(const std::string& file, HelpCommand command, int data)>;

    /** Without a sound factory, the sound module is loaded when a sound is first asked for. */
    explicit LinuxPlatform(QObject* parent = nullptr, SoundFactory makeSound = {});
    ~LinuxPlatform() override;

    /** Each window registers itself so the services can act on it. */
    void registerWindow(WindowId id, QWidget* widget);
    /** The help viewer; without one, help requests go nowhere. */
    void setHelpHandler(HelpHandler handler);
    /** The output behind playSound/beep, for those who need to watch it; made on first use. */
    SoundOutput& sound();

    std::uint32_t tickCount() override;
    double timeOfDay() override;
    std::uint32_t timeZoneChanges() override;
    ScreenSize screenSize() override;
    std::vector<ScreenSize> screens() override;

    void setTopmost(WindowId window) override;
    void minimizeApplication() override;
    bool restoreApplication() override;
    void bringToFront() override;
    void flashWindow(WindowId window, bool on) override;

    // Kept for the captions of message boxes; the main window shows it to the desktop.
    void setApplicationTitle(const std::string& title) override;
    std::string applicationTitle() const override;

    void beep(BeepKind kind) override;
    void playSound(const std::string& file, bool loop) override;
    void stopSound() override;

    void showHelp(const std::string& helpFile, HelpCommand command, int data) override;

    RegionalSettings regionalSettings() override;
    int compareText(std::string_view a, std::string_view b) override;
    bool sortTexts(std::vector<std::string>& texts) override;
    std::string textAsShown(std::string_view bytes) override;

    std::string executablePath() override;
    std::string environmentVariable(const std::string& name) override;

signals:
    void regionalSettingsChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window(WindowId id) const;
    void readLocale();
    void followTimeZone();

    std::array<QPointer<QWidget>, 3> m_windows;
    // Read once: a program file replaced while we run reads as "... (deleted)" later.
    std::string m_executablePath;
    std::string m_title;
    SoundFactory m_makeSound;
    std::unique_ptr<SoundOutput> m_sound;
    HelpHandler m_helpHandler;
    RegionalSettings m_regional;
    QCollator m_collator;
    // What the local zone was last seen as, and when it was last looked at.
    std::string m_zoneIdentity;
    std::uint64_t m_zoneCheckedMs = 0;
    std::uint32_t m_zoneChanges = 0;
    X11AboveState m_aboveState;
};

} // namespace kronalo
