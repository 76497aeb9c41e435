// SPDX-License-Identifier: GPL-3.0-or-later
// The time-over notice: "時間です" blinking every half second, and OK, which
// stops the alarm sound. The blink runs from start-up on, shown or hidden.
#pragma once

#include <QDialog>

#include "core/Color.h"

class QLabel;
class QPushButton;
class QTimer;

namespace kronalo {

class NoticeEvents;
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

private:
    NoticeEvents& m_engine;
    Platform& m_platform;
    TColor m_labelColor = clWindowText;
    TColor m_backColor = clBtnFace;
};

} // namespace kronalo
