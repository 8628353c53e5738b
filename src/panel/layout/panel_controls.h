// Every control of the main form TWinT1, by the names the panel's handlers, the settings load
// and store and other programs know them by (each is also the widget's objectName). Built by
// the layout (panel_layout.h); owned by the form's widget tree.
#pragma once

#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimeEdit;
class QTimer;
class QWidget;

namespace zentrik::movie {
class MovieWidget;
}

namespace zentrik::panel {

namespace widgets {
class DatePicker;
class FileEdit;
class SpinEdit;
class TrackBar;
} // namespace widgets

// One alarm row of the "Control" page; rows are numbered top down and row 1 edits slot Vddd.
struct AlarmRowControls {
    QCheckBox* Check = nullptr;          // CheckVddd, CheckVccc, CheckVbbb, CheckVaaa
    QTimeEdit* Time = nullptr;           // TimeP1 .. TimeP4
    widgets::DatePicker* Date = nullptr; // Date_1 .. Date_4
    QLineEdit* Daily = nullptr;          // Ez1 .. Ez4: "     Daily" over the date
    QLineEdit* Message = nullptr;        // Es1 .. Es4
    QPushButton* FileButton = nullptr;   // BitBtn1 .. BitBtn4
    widgets::FileEdit* File = nullptr;   // Eo1 .. Eo4
    QCheckBox* Beep = nullptr;           // CheckBoxAdd4 .. CheckBoxAdd1
    QLabel* MessageCaption = nullptr;    // LCap1 .. LCap4
    QLabel* FileCaption = nullptr;       // LFopen3, LFopen2, LFopen1, LFopen
};

struct TWinT1Controls {
    // Header band.
    QWidget* Pn1 = nullptr;
    movie::MovieWidget* SFlash1 = nullptr;

    // The tab frame and its pages.
    QWidget* FRW11 = nullptr;
    QTabWidget* PageC1 = nullptr;
    QWidget* TabSheet1 = nullptr; // "Control"
    QWidget* TabSheet2 = nullptr; // "Addition "
    QWidget* TabSheet4 = nullptr; // "Pos/Size/Terminate"

    // "Control": the alarm rows and the skin line.
    QGroupBox* SendBox = nullptr;
    std::array<AlarmRowControls, 4> Rows{};
    QLabel* LWhen = nullptr;
    QLabel* STadd = nullptr;
    QLabel* LabelStrtMuv = nullptr;
    QPushButton* BBStartMuv = nullptr;
    widgets::FileEdit* EStrtMuv = nullptr;

    // "Addition ".
    QLabel* StaticSendAdd = nullptr;
    QLineEdit* ESobj = nullptr;
    QLineEdit* ESet1 = nullptr;
    QLineEdit* ESet2 = nullptr;
    QPushButton* BBS = nullptr;
    QLabel* StaticWithWin = nullptr;
    QLineEdit* EH1 = nullptr;
    QLineEdit* EH2 = nullptr;
    QLineEdit* EH3 = nullptr;
    QPushButton* BBSh = nullptr;
    widgets::SpinEdit* SpinEditEDelay = nullptr;
    QLabel* EDelayLabel = nullptr;
    QLabel* Label17 = nullptr;             // never shown
    QPushButton* BBopenAdd = nullptr;      // never shown
    widgets::FileEdit* EopenAdd = nullptr; // never shown; carries Position/AddExec

    // "Pos/Size/Terminate".
    QGroupBox* GroupBox11 = nullptr;
    QLabel* StaticText1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    widgets::TrackBar* TrackBar1 = nullptr;
    QCheckBox* ShowDate = nullptr;
    QCheckBox* ShowSec = nullptr;
    QGroupBox* GroupBoxTerm = nullptr;
    QLabel* StaticText6 = nullptr;
    QPushButton* BBUnLoad = nullptr;
    QPushButton* BBRun = nullptr;
    QPushButton* BBUnInst = nullptr;
    QCheckBox* CheckBoxBEEP = nullptr;
    QLabel* Image1 = nullptr;

    // Over the pages, and below them.
    QPlainTextEdit* RichEdit1 = nullptr;
    QCheckBox* CheckWin = nullptr;
    QLabel* ChecWinLabel = nullptr;
    QWidget* Pn2 = nullptr;
    QPushButton* BBok = nullptr;
    QPushButton* BBprimenit = nullptr;
    QPushButton* BBVremya = nullptr;
    QPushButton* BBexit = nullptr;
    QLabel* Im12 = nullptr; // hidden; holds the window's icon

    // Timers of the form.
    QTimer* TimerExit = nullptr;            // 100 ms, off: closes the form
    QTimer* TimerVremyaVzagoloke = nullptr; // 1 s: the title clock
    QTimer* TimerFl = nullptr;              // 300 ms, one shot: gives the header back
    QTimer* Timer1 = nullptr;               // 200 ms, once after creation: the rows' refresh
};

} // namespace zentrik::panel
