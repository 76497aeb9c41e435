// SPDX-License-Identifier: GPL-3.0-or-later
// A small panel with a one-pixel raised bevel, filled with one colour. It keeps
// the colour as given, system colours included, so a value passes through the
// dialog unchanged unless the user picks a new one.
#pragma once

#include <QFrame>

#include "core/Color.h"

namespace kronalo {

class ColorSwatch final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ColorSwatch)

public:
    explicit ColorSwatch(QWidget* parent = nullptr);

    TColor color() const { return m_color; }
    void setColor(TColor color);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void applyColor();

    TColor m_color = clBlack;
    bool m_pressed = false;
};

} // namespace kronalo
