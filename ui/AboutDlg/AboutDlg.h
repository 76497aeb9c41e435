// SPDX-License-Identifier: GPL-3.0-or-later
// The About box: title, version, icon, tagline and credit, with OK and help.
#pragma once

#include <QDialog>

#include "platform/Platform.h"

class QFrame;
class QLabel;
class QPushButton;

namespace kronalo {

class TAbout final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TAbout)

public:
    explicit TAbout(Platform& platform, QWidget* parent = nullptr);
    ~TAbout() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void FormCreate();
    void Button2Click();

    Platform& m_platform;

    QFrame* Bevel1;
    QLabel* Image1;
    QLabel* Label3;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label4;
    QPushButton* Button1;
    QPushButton* Button2;
};

} // namespace kronalo
