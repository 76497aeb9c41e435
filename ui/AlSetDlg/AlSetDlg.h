// SPDX-License-Identifier: GPL-3.0-or-later
// The settings dialog: alarm, countdown, colours and run-minimised on the first
// page; chimes, their data file, their entries and sound on the second. It is
// created once and only hidden and shown again; each showing reloads part of it
// from the main-window state and leaves the rest as the user last left it. OK
// only computes values(); the main window hands them to the engine.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include <QDialog>

#include "core/timing/MainEngine.h"

class QCheckBox;
class QColorDialog;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTabWidget;

namespace kronalo {

class ColorSwatch;
class SpinEdit;
class TF_AddMes;

class TAlarmSetDlg final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TAlarmSetDlg)

public:
    // Runs after the main window's creation: copies its paths and chime switch.
    // Each showing reads the main window's state afresh.
    TAlarmSetDlg(const MainState& state, Platform& platform, QWidget* parent = nullptr);
    ~TAlarmSetDlg() override;

    // Shows the dialog modally: 1 when closed by OK (button or Enter), 2 by
    // Cancel, Esc or the close box. The event loop keeps running underneath.
    int Execute();

    // The only store of the alarm and force-stop switches; read at any time.
    bool alarmChecked() const;
    bool forceStopChecked() const;

    // What the last OK computed.
    const DialogValues& values() const { return m_values; }

    void attachEditor(TF_AddMes* editor) { m_editor = editor; }

    // Handlers, named after their controls: plain bodies, run in the guard by their connections.
    void FormShow();
    void OKBtnClick();
    void Button2Click();
    void CheckBox1Click();
    void SpinEdit1Change();
    void SpinEdit2Change();
    void SpinEdit3Change();
    void SE_CountDownChange();
    void BTN_wvAlarmClick();
    void Button1Click();
    void BTN_wvChimeClick();
    void BitBtn1Click();
    void BitBtn2Click();
    void Panel1Click();
    void Panel2Click();
    void Panel3Click();
    void Panel4Click();
    void btn_AddClick();
    void btn_EditClick();
    void btn_DelClick();
    void ListBox1Click();

private:
    void buildWindow();
    void buildBasicPage();
    void buildChimePage();
    void FormCreate();
    void browse(QLineEdit& field, const QStringList& filters);
    void pickColor(ColorSwatch& swatch);
    // The list's rows are kept sorted as the chime list is.
    void insertSorted(const std::string& row);
    ChimeList rows() const;
    static QListWidgetItem* rowItem(const std::string& row);
    void disableRowButtons();
    // One signal of each control runs that control's handler inside the guard.
    using Handler = void (TAlarmSetDlg::*)();
    template<class Control, class... Args>
    void connectEach(void (Control::*signal)(Args...), std::initializer_list<std::pair<Control*, Handler>> controls);

    const MainState& m_state;
    Platform& m_platform;
    TextCompare m_compare;
    TF_AddMes* m_editor = nullptr;
    DialogValues m_values;
    QString m_lastFile;    // the file chosen last in any browse
    int m_filterIndex = 0; // the filter entry chosen last (first or second)

    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QPushButton* Button2 = nullptr;
    QFileDialog* openDialog();
    QColorDialog* colorDialog();
    QFileDialog* OpenDialog1 = nullptr;
    QColorDialog* ColorDialog1 = nullptr;

    QWidget* TabSheet1 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    SpinEdit* SpinEdit1 = nullptr;
    SpinEdit* SpinEdit2 = nullptr;
    SpinEdit* SpinEdit3 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QLineEdit* ED_Alarm = nullptr;
    QPushButton* BTN_wvAlarm = nullptr;
    QPushButton* BitBtn2 = nullptr;
    SpinEdit* SE_CountDown = nullptr;
    QCheckBox* CheckBox3 = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    ColorSwatch* Panel1 = nullptr;
    ColorSwatch* Panel2 = nullptr;
    ColorSwatch* Panel3 = nullptr;
    ColorSwatch* Panel4 = nullptr;

    QWidget* TabSheet2 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QCheckBox* CHK_Chime = nullptr;
    QListWidget* ListBox1 = nullptr;
    QLineEdit* ed_DataFile = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* btn_Add = nullptr;
    QPushButton* btn_Del = nullptr;
    QPushButton* btn_Edit = nullptr;
    QGroupBox* GroupBox4 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BTN_wvChime = nullptr;
    QLineEdit* ED_Chime = nullptr;
};

} // namespace kronalo
