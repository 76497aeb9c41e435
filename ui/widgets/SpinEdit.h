// SPDX-License-Identifier: GPL-3.0-or-later
// A number field with two arrow buttons inside its right edge. Its value is the
// integer rule applied to whatever text it holds, so a half-typed or pasted text
// is never rewritten behind the user's back; only setValue writes the text.
#pragma once

#include <cstdint>

#include <QLineEdit>

class QAbstractButton;

namespace kronalo {

class Platform;

class SpinEdit final : public QLineEdit {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SpinEdit)

public:
    // Refused keys sound the platform's default beep.
    explicit SpinEdit(Platform& platform, QWidget* parent = nullptr);

    // With minimum == maximum the field has no range: nothing is clamped.
    void setRange(std::int32_t minimum, std::int32_t maximum);
    std::int32_t minimum() const { return m_minimum; }
    std::int32_t maximum() const { return m_maximum; }

    // The integer in the text, full-width digits and signs read as ASCII; a text
    // that breaks the integer rule reads as the minimum.
    std::int32_t value() const;
    // Writes the value in signed decimal, clamped into the range when there is one.
    void setValue(std::int64_t value);

    QAbstractButton* upButton() const { return m_up; }
    QAbstractButton* downButton() const { return m_down; }

signals:
    // Every change of the text, typed or set.
    void changed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool hasRange() const { return m_minimum != m_maximum; }
    bool acceptsCharacter(QChar c) const;
    void step(int delta);
    void placeButtons();

    Platform& m_platform;
    std::int32_t m_minimum = 0;
    std::int32_t m_maximum = 0;
    QAbstractButton* m_up = nullptr;
    QAbstractButton* m_down = nullptr;
};

} // namespace kronalo
