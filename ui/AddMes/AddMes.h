// SPDX-License-Identifier: GPL-3.0-or-later
// The chime entry editor: a time field and a message field. OK normalises the
// time to "hh:mm:ss" and refuses to close while the time cannot be read.
#pragma once

#include <string>

#include <QDialog>
#include <QPointer>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kronalo {

class Platform;
struct RegionalSettings;

class TF_AddMes final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TF_AddMes)

public:
    // The regional settings are read as they are at each OK: the desktop may change them.
    TF_AddMes(const RegionalSettings& regional, Platform& platform, QWidget* parent = nullptr);
    ~TF_AddMes() override;

    // Shows the editor modally: 1 when closed by OK, 2 by Cancel or the close box.
    int Execute();

    // Both fields, as bytes. A message read back unchanged keeps its original
    // bytes, so an entry in a legacy encoding survives an edit of its time.
    void setEntry(const std::string& timeText, const std::string& message);
    std::string timeText() const;
    std::string messageText() const;

    void Button1Click();

    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    const RegionalSettings& m_regional;
    Platform& m_platform;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPointer<QWidget> m_lastFocus; // hiding clears Qt's own memory of it
};

} // namespace kronalo
