// SPDX-License-Identifier: GPL-3.0-or-later
// The time-over notice: "時間です" blinking every half second, and OK, which
// stops the alarm sound. The blink keeps the phase it has had since start-up,
// and its timer runs only while the notice is shown.
#pragma once

#include <cstdint>

#include <QDialog>

#include "core/Color.h"

class QLabel;
class QPushButton;
class QTimer;

namespace kronalo {

class NoticeEvents;
struct NoticeBlink;
class Platform;

class TF_Mes final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TF_Mes)

public:
    TF_Mes(NoticeEvents& engine, Platform& platform, QWidget* parent = nullptr);

    void FormActivate();
    void BTN_okClick();
    void Timer1Timer();

    // The blink is decided from the label's font colour as last set.
    TColor labelFontColor() const { return m_labelColor; }
    TColor backgroundColor() const { return m_backColor; }

    QLabel* Label1 = nullptr;
    QPushButton* BTN_ok = nullptr;
    QTimer* Timer1 = nullptr;

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    NoticeEvents& m_engine;
    Platform& m_platform;
    TColor m_labelColor = clWindowText;
    TColor m_backColor = clBtnFace;
    std::uint32_t m_blinkOrigin = 0; // tick count at creation, where the blink's halves start

    void showBlink(const NoticeBlink& blink);
    // Until the blink's next half, counted from its origin.
    void waitForNextHalf();
};

} // namespace kronalo
