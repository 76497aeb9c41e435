// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/LinuxPlatform.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QLocale>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "platform/qt/LocaleSettings.h"
#include "platform/qt/QuietShow.h"
#include "platform/qt/TextCodec.h"
#include "platform/qt/X11WindowState.h"

namespace kronalo {

namespace {

std::string readExecutablePath()
{
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return {};
        if (static_cast<std::size_t>(length) < buffer.size())
            return std::string(buffer.data(), static_cast<std::size_t>(length));
        buffer.resize(buffer.size() * 2); // may have been cut short
    }
}

// What the C library reads the local zone from: TZ, else the system's zone file
// (through its link). glibc reads it once and then only when tzset() sees one
// of these differ, so a zone changed while we run needs both.
std::string timeZoneIdentity()
{
    std::string identity;
    if (const char* tz = std::getenv("TZ"))
        identity.append("TZ=").append(tz);
    identity += '\n';
    struct stat st {};
    if (::stat("/etc/localtime", &st) == 0) {
        for (const long long field :
             {static_cast<long long>(st.st_dev), static_cast<long long>(st.st_ino), static_cast<long long>(st.st_size),
              static_cast<long long>(st.st_mtim.tv_sec), static_cast<long long>(st.st_mtim.tv_nsec)})
            identity.append(std::to_string(field)).append(" ");
    }
    return identity;
}

std::uint64_t monotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000U + static_cast<std::uint64_t>(now.tv_nsec) / 1000000U;
}

// How often at most the zone is looked at: a timing tick costs no file look-up
// mostly, and an idle heartbeat, a tick a second, looks at every tick.
constexpr std::uint64_t kZoneCheckMs = 500;

} // namespace

LinuxPlatform::LinuxPlatform(QObject* parent, SoundFactory makeSound)
    : QObject(parent)
    , m_executablePath(readExecutablePath())
    , m_makeSound(std::move(makeSound))
{
    ::tzset();
    m_zoneIdentity = timeZoneIdentity();
    m_zoneCheckedMs = monotonicMs();
    readLocale();
    // The desktop announces a new locale to the application object.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

LinuxPlatform::~LinuxPlatform() = default;

void LinuxPlatform::registerWindow(WindowId id, QWidget* widget)
{
    m_windows.at(static_cast<std::size_t>(id)) = widget;
}

void LinuxPlatform::setHelpHandler(HelpHandler handler)
{
    m_helpHandler = std::move(handler);
}

QWidget* LinuxPlatform::window(WindowId id) const
{
    return m_windows.at(static_cast<std::size_t>(id)).data();
}

std::uint32_t LinuxPlatform::tickCount()
{
    // The boot-time clock keeps counting through suspend, as elapsed time should.
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const auto ms = static_cast<std::uint64_t>(now.tv_sec) * 1000U + static_cast<std::uint64_t>(now.tv_nsec) / 1000000U;
    return static_cast<std::uint32_t>(ms);
}

void LinuxPlatform::followTimeZone()
{
    const std::uint64_t now = monotonicMs();
    if (now - m_zoneCheckedMs < kZoneCheckMs)
        return;
    m_zoneCheckedMs = now;
    std::string identity = timeZoneIdentity();
    if (identity == m_zoneIdentity)
        return;
    m_zoneIdentity = std::move(identity);
    ::tzset();
    ++m_zoneChanges;
}

std::uint32_t LinuxPlatform::timeZoneChanges()
{
    followTimeZone();
    return m_zoneChanges;
}

// Read in the zone as last counted: a reading that moved to a new zone before
// the count did would ring the chimes the jump passed over.
double LinuxPlatform::timeOfDay()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    long long ms = ((local.tm_hour * 60LL + local.tm_min) * 60 + local.tm_sec) * 1000 + now.tv_nsec / 1000000;
    ms = std::min(ms, 86399999LL); // a leap second (tm_sec 60) must not reach the next day
    return static_cast<double>(ms) / 86400000.0;
}

ScreenSize LinuxPlatform::screenSize()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    const QRect geometry = screen->geometry();
    return {geometry.width(), geometry.height(), geometry.left(), geometry.top()};
}

std::vector<ScreenSize> LinuxPlatform::screens()
{
    // Qt's geometry is in its own pixels, those of window positions, at any scale.
    std::vector<ScreenSize> all;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary)
        all.push_back(screenSize());
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen == primary)
            continue;
        const QRect geometry = screen->geometry();
        all.push_back({geometry.width(), geometry.height(), geometry.left(), geometry.top()});
    }
    return all;
}

void LinuxPlatform::setTopmost(WindowId id)
{
    QWidget* widget = window(id);
    if (!widget)
        return;
    QWindow* handle = widget->windowHandle();
    if (!handle) {
        // Not created yet, so not shown: the flag simply goes with the window.
        widget->setWindowFlags(widget->windowFlags() | Qt::WindowStaysOnTopHint);
        return;
    }
    // Above others is a layer the window manager keeps, asked for once. A
    // stacking request on top of it would give the focus away (xfwm4) or flag
    // the window as demanding attention (KWin) while the user types elsewhere.
    if (!handle->flags().testFlag(Qt::WindowStaysOnTopHint)) {
        // QWidget::setWindowFlags would hide and re-show the window; the QWindow
        // takes the flag in place (on X11 as _NET_WM_STATE_ABOVE), and the widget
        // is told so that it keeps the flag should it rebuild its window.
        handle->setFlags(handle->flags() | Qt::WindowStaysOnTopHint);
        widget->overrideWindowFlags(widget->windowFlags() | Qt::WindowStaysOnTopHint);
        if (id == WindowId::Main)
            allowMinimize(*handle); // Qt wrote the Motif hints again with the flags
        return;
    }
    // Asked again only of a window manager that took it out of the layer.
    if (widget->isVisible() && m_aboveState.dropped(*handle))
        m_aboveState.restore(*handle);
}

void LinuxPlatform::minimizeApplication()
{
    if (QWidget* main = window(WindowId::Main))
        main->showMinimized();
}

bool LinuxPlatform::restoreApplication()
{
    QWidget* main = window(WindowId::Main);
    if (!main || !main->isMinimized())
        return false;
    // Visible again without the keyboard: the alarm restores it while the user
    // may be typing elsewhere.
    restoreQuietly(*main);
    return true;
}

void LinuxPlatform::bringToFront()
{
    // On X11 this asks the window manager through _NET_ACTIVE_WINDOW, which
    // raises the window as it gives it the focus.
    if (QWidget* main = window(WindowId::Main))
        main->activateWindow();
}

void LinuxPlatform::flashWindow(WindowId id, bool on)
{
    // The desktop's attention hint lasts until the window is activated or
    // hidden, so there is nothing to withdraw; a hidden window asks for nothing.
    QWidget* widget = window(id);
    if (!on || !widget || !widget->isVisible() || widget->isActiveWindow())
        return;
    QApplication::alert(widget, 0);
    if (QWindow* handle = widget->windowHandle())
        setUrgency(*handle, true);
}

void LinuxPlatform::setApplicationTitle(const std::string& title)
{
    m_title = title;
}

std::string LinuxPlatform::applicationTitle() const
{
    return m_title;
}

SoundOutput& LinuxPlatform::sound()
{
    if (!m_sound)
        m_sound = m_makeSound ? m_makeSound() : loadSoundModule(executablePath());
    return *m_sound;
}

void LinuxPlatform::beep(BeepKind kind)
{
    sound().beep(kind);
}

void LinuxPlatform::playSound(const std::string& file, bool loop)
{
    if (!file.empty())
        sound().playFile(file, loop);
    else if (loop)
        sound().playTone(BeepKind::Question, true);
    else
        sound().playTone(BeepKind::Ok, false);
}

void LinuxPlatform::stopSound()
{
    // Nothing can play before the first sound: no need to load anything to stop it.
    if (m_sound)
        m_sound->stop();
}

void LinuxPlatform::showHelp(const std::string& helpFile, HelpCommand command, int data)
{
    if (m_helpHandler)
        m_helpHandler(helpFile, command, data);
}

RegionalSettings LinuxPlatform::regionalSettings()
{
    return m_regional;
}

int LinuxPlatform::compareText(std::string_view a, std::string_view b)
{
    const int order = m_collator.compare(decodeText(a), decodeText(b));
    return (order > 0) - (order < 0);
}

bool LinuxPlatform::sortTexts(std::vector<std::string>& texts)
{
    // The C locale's keys are the bytes, which would not ignore case as its comparison does.
    if (m_collator.locale().language() == QLocale::C)
        return false;
    // Each text decoded and given its collation key once; the sort then compares
    // keys, which costs a small part of a collation each time. Keys and places sit
    // side by side, one pointer less to follow per comparison.
    std::vector<std::pair<QCollatorSortKey, std::size_t>> keyed;
    keyed.reserve(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i)
        keyed.emplace_back(m_collator.sortKey(decodeText(texts[i])), i);
    const auto before = [](const auto& a, const auto& b) { return a.first.compare(b.first) < 0; };
    if (std::is_sorted(keyed.begin(), keyed.end(), before))
        return true; // as the program writes the file: nothing to move
    std::stable_sort(keyed.begin(), keyed.end(), before);
    std::vector<std::string> sorted;
    sorted.reserve(texts.size());
    for (const auto& entry : keyed)
        sorted.push_back(std::move(texts[entry.second]));
    texts = std::move(sorted);
    return true;
}

std::string LinuxPlatform::textAsShown(std::string_view bytes)
{
    return encodeText(decodeText(bytes));
}

std::string LinuxPlatform::executablePath()
{
    return m_executablePath;
}

std::string LinuxPlatform::environmentVariable(const std::string& name)
{
    const char* value = std::getenv(name.c_str());
    return value ? value : "";
}

void LinuxPlatform::readLocale()
{
    const QLocale locale = QLocale::system();
    m_regional = regionalSettingsFor(locale);
    m_collator = QCollator(locale);
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    m_collator.setNumericMode(false);
}

bool LinuxPlatform::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::LocaleChange && watched == QCoreApplication::instance()) {
        readLocale();
        emit regionalSettingsChanged();
    } else if ((event->type() == QEvent::WindowActivate || event->type() == QEvent::Hide)
               && watched == window(WindowId::Notice)) {
        // The user has turned to it, or it has gone: its call for attention ends.
        if (QWindow* handle = window(WindowId::Notice)->windowHandle())
            setUrgency(*handle, false);
    } else if (event->type() == QEvent::Show && watched == window(WindowId::Main)) {
        // Whatever the window system did at mapping, the window manager's leave
        // to minimise it without a button is ours.
        if (QWindow* handle = window(WindowId::Main)->windowHandle())
            allowMinimize(*handle);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kronalo
