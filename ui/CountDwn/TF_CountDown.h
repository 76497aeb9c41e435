// SPDX-License-Identifier: GPL-3.0-or-later
// The pre-start countdown: the seconds left in very large digits, and one button
// to abort. The heartbeat sets the count; the window only shows it.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace kronalo {

class Platform;

class TF_CountDown final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TF_CountDown)

public:
    explicit TF_CountDown(Platform& platform, QWidget* parent = nullptr);

    // The seconds left, as the label shows them.
    void setCount(const QString& text);

    void FormActivate();
    void Button1Click();

    QLabel* Label1 = nullptr;
    QPushButton* Button1 = nullptr;

protected:
    bool event(QEvent* e) override;

private:
    Platform& m_platform;
};

} // namespace kronalo
