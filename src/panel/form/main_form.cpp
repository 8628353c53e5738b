#include "panel/form/main_form.h"

#include "movie/qt/movie_widget.h"
#include "panel/core/panel_log.h"
#include "panel/desktop/colours.h"
#include "panel/desktop/gui_wait.h"
#include "panel/desktop/help_about.h"
#include "panel/desktop/icons.h"
#include "panel/form/value_binding.h"
#include "panel/layout/panel_layout.h"
#include "panel/pages/additions.h"
#include "panel/pages/alarm_rows.h"
#include "panel/pages/apply.h"
#include "panel/pages/clock_handling.h"
#include "panel/pages/header_commands.h"
#include "panel/pages/message_editor.h"
#include "panel/pages/skin_chooser.h"
#include "panel/pages/termination.h"
#include "panel/widgets/date_picker.h"
#include "panel/widgets/file_edit.h"
#include "panel/widgets/spin_edit.h"
#include "panel/widgets/track_bar.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/x11/desktop.h"
#include "settings/edit_limits.h"
#include "settings/session_names.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QWhatsThis>
#include <QWindow>

namespace zentrik::panel {

namespace {

constexpr const char* kNoDateTimeSettings =
    "No program for the date and time settings was found on this desktop.";

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

std::string S(const QString& text)
{
    return text.toStdString();
}

} // namespace

TWinT1::TWinT1(PanelServices services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                          | Qt::WindowContextHelpButtonHint),
      services_(std::move(services))
{
    setObjectName(QStringLiteral("WinT1"));
    // The layout is made in pixels; a font of a fixed pixel size keeps it aligned at any
    // font setting, and every size scales with the screen's scale factor.
    QFont font = QApplication::font();
    font.setPixelSize(12);
    setFont(font);
    setFixedSize(kClientWidth, kClientHeight);
    state_.ProgramFolder = services_.ProgramFolder;

    BuildLayout(this, ui_);
    const QString datePicture = Q(QtDateFormat(services_.Formats.WindowsShortDatePattern()));
    for (const AlarmRowControls& row : ui_.Rows)
        row.Date->setDisplayFormat(datePicture);

    // The application window: never shown; its title is the application title, and raising
    // it raises this form.
    applicationWindow_ = new QWidget(this);
    applicationWindow_->setObjectName(QStringLiteral("Application"));
    applicationWindow_->setWindowTitle(QString::fromLatin1(kStartTitle));
    applicationWindow_->hide();

    beeps_ = std::make_unique<ControlBeeps>(
        *services_.Tones, *services_.Sleeper, [this] { return ui_.CheckBoxBEEP->isChecked(); },
        services_.BeepPath);
    titleClock_ = std::make_unique<TitleClock>(*services_.Time, services_.Formats);

    connect(ui_.BBexit, &QPushButton::clicked, this, &TWinT1::BBexitClick);
    connect(ui_.BBVremya, &QPushButton::clicked, this, &TWinT1::BBVremyaClick);
    connect(ui_.TimerExit, &QTimer::timeout, this, &TWinT1::TimerExitTimer);
    connect(ui_.TimerVremyaVzagoloke, &QTimer::timeout, this, &TWinT1::TimerVremyaVzagolokeTimer);
    connect(ui_.TimerFl, &QTimer::timeout, this, &TWinT1::TimerFlTimer);
    // The title clock goes on while a command waits; it starts nothing.
    RunsDuringWaits(ui_.TimerVremyaVzagoloke);

    // The pages' behaviour, before the load: the load runs their change handlers.
    context_ = std::make_unique<PanelContext>(PanelContext{
        ui_, state_, services_, *beeps_, focusFlag_, *this, [this] { ControlLock(); },
        [this] { ControlUnlock(); }, [this] { return FullStore(); },
        [this] { return applicationTitle().toStdString(); }, [this] { StartTimerFl(); }});
    alarmRows_ = std::make_unique<AlarmRows>(*context_);
    messageEditor_ = std::make_unique<MessageEditor>(*context_);
    clockHandling_ = std::make_unique<ClockHandling>(*context_);
    applyCommands_ = std::make_unique<ApplyCommands>(*context_, *messageEditor_, *clockHandling_);
    headerCommands_ = std::make_unique<HeaderCommands>(*context_, *alarmRows_);
    termination_ = std::make_unique<Termination>(*context_);
    additions_ = std::make_unique<Additions>(*context_);
    skinChooser_ = std::make_unique<SkinChooser>(*context_);

    FormCreate();
    ui_.TimerVremyaVzagoloke->start();

    about_ = std::make_unique<TDlgA>(*services_.Launcher, this);
}

TWinT1::~TWinT1()
{
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeEventFilter(this);
        if (focusHook_)
            QCoreApplication::instance()->removeEventFilter(focusHook_.get());
    }
}

QString TWinT1::applicationTitle() const
{
    return applicationWindow_->windowTitle();
}

void TWinT1::SetApplicationTitle(const QString& title)
{
    if (applicationWindow_->windowTitle() != title)
        applicationWindow_->setWindowTitle(title);
}

// ---- lifecycle ------------------------------------------------------------------------------

void TWinT1::FormCreate()
{
    state_.SettingsFolder = services_.SettingsFolder;
    // A folder that cannot be made is not reported: the file then gives defaults and a store
    // says it cannot write.
    platform::ForceDirectories(state_.SettingsFolder);

    const QIcon icon = PanelIcon();
    ui_.Im12->setPixmap(icon.pixmap(32, 32));
    setWindowIcon(icon);

    focusHook_ = std::make_unique<FocusFlagHook>(focusFlag_);
    QCoreApplication::instance()->installEventFilter(focusHook_.get());
    focusFlag_.Set(true);
    // The form sees every key before its controls do (F1).
    QCoreApplication::instance()->installEventFilter(this);

    // TrackBar1 never shows a selection range: QSlider has none to switch off.

    BuildWindowMenu();

    StartupLoad();

    ui_.Edit1->setText(QString::number(state_.Opacity));

    // Qt paints every widget double-buffered.

    ui_.BBUnLoad->setText(CaptionText("Close    \rClock   "));
    ui_.BBUnInst->setText(CaptionText("Uninstall\r  Clock  "));
    ui_.BBRun->setText(CaptionText("Restart  \rClock "));
    ui_.ChecWinLabel->setText(CaptionText("        Auto run\rat Windows startup"));
    ui_.BBS->setText(CaptionText("S\re\rn\rd"));
    ui_.BBSh->setText(CaptionText("S\re\rn\rd"));

    for (widgets::FileEdit* edit : {ui_.EStrtMuv, ui_.Rows[0].File, ui_.Rows[1].File,
                                    ui_.Rows[2].File, ui_.Rows[3].File, ui_.EopenAdd})
        edit->SetCaret(settings::edit_limits::kCaretAtEnd);

    SetColour(ui_.CheckWin, SystemColour::BtnFace);
}

void TWinT1::FormActivate()
{
    const bool soundProgram = std::filesystem::exists(state_.ProgramFolder / "Chimer");
    if (soundProgram)
        ui_.TrackBar1->setPosition(state_.Opacity / 10);
    ui_.STadd->setVisible(soundProgram);
    for (const AlarmRowControls& row : ui_.Rows)
        row.Beep->setVisible(soundProgram);

    // The pickers start from the dates that were read; from then on they hold what the user set
    // (and what the stores wrote), which a later activation (after a box, the About box, a
    // file dialog) must not take back.
    const bool firstActivation = !activated_;
    activated_ = true;
    for (std::size_t i = 0; i < ui_.Rows.size(); ++i) {
        widgets::DatePicker* picker = ui_.Rows[i].Date;
        const std::string text = firstActivation ? state_.DateStrings[i] : PickerDateString(picker);
        const std::optional<CalendarDate> date = ParseDateString(text);
        if (!text.empty() && date) {
            picker->setDate(QDate(date->Year, date->Month, date->Day));
            picker->setChecked(true);
            SetColour(picker, SystemColour::Window);
        } else {
            if (!text.empty())
                qCInfo(log::panel, "row %zu: the stored date \"%s\" is no date", i + 1,
                       text.c_str());
            picker->setChecked(false);
            SetColour(picker, SystemColour::BtnFace);
        }
    }

    ApplyPickerFormats();

    movie::Player& header = ui_.SFlash1->player();
    header.SetBase("file://" + (state_.ProgramFolder / "Clk").string());
    header.LoadMovie(0, state_.ClkPath("Select").string());
    header.SetVariable("Vmodv", "true");

    ui_.Image1->setPixmap(HelpIcon().pixmap(32, 32));

    for (QWidget* w :
         {static_cast<QWidget*>(ui_.Rows[0].Date), static_cast<QWidget*>(ui_.Rows[1].Date),
          static_cast<QWidget*>(ui_.Rows[2].Date), static_cast<QWidget*>(ui_.Rows[3].Date),
          static_cast<QWidget*>(ui_.Rows[0].Check)})
        if (w->isEnabled() && w->isVisible())
            w->setFocus(Qt::OtherFocusReason);

    for (const AlarmRowControls& row : ui_.Rows)
        row.Date->setEnabled(row.Check->isChecked());

    ui_.SFlash1->setEnabled(false);
    alarmRows_->ShowDailyLabels();
    ui_.SFlash1->setEnabled(true);

    QPalette trackBar = ui_.TrackBar1->palette();
    trackBar.setColor(QPalette::Window, ui_.GroupBox11->palette().color(QPalette::Window));
    ui_.TrackBar1->setPalette(trackBar);

    ui_.ShowDate->setEnabled(!state_.DateSupport);
}

void TWinT1::FormCloseQuery()
{
    DeleteAtomIfPresent(settings::session_names::kPanelOkAtom);
}

bool TWinT1::FormDestroy()
{
    ui_.SFlash1->player().Stop();
    ExitValues values;
    const QPoint at = FramePosition();
    values.X = at.x();
    values.Y = at.y();
    values.W = state_.OuterSize.Width;
    values.H = state_.OuterSize.Height;
    values.ShowDate = ui_.ShowDate->isChecked();
    values.ShowSec = ui_.ShowSec->isChecked();
    values.ShowDateEnabled = OwnEnabled(ui_.ShowDate);
    values.Opacity = state_.Opacity;
    platform::IniFile file(state_.SettingsFile());
    try {
        platform::ProfileStoreLock store(file.FileName());
        IniKeySink sink(file);
        WriteExitStore(sink, values, loaded_);
        file.Flush();
    } catch (const platform::ProfileWriteError& error) {
        file.Flush();
        ReportWriteError(error);
        emit destroyedStore();
        return false;
    }
    DeleteAtomIfPresent(settings::session_names::kPanelOkAtom);
    // What follows makes no sound.
    ui_.CheckBoxBEEP->setChecked(false);
    // Ends a position and size mode the clock may still be in. Button2's own handler: after OK
    // its frame is still disabled, and a click would not reach the button.
    clockHandling_->Button2Click();
    emit destroyedStore();
    return true;
}

void TWinT1::PowerBroadcast()
{
    DeleteAtomIfPresent(settings::session_names::kPanelOkAtom);
    QCoreApplication::quit();
}

// ---- settings ---------------------------------------------------------------------------------

void TWinT1::StartupLoad()
{
    const platform::IniFile file(state_.SettingsFile());
    const settings::Environment env{state_.ProgramFolder, 0};
    const PanelValues read = ReadPanelSettings(file, env, services_.Formats);
    ApplyValues(ui_, state_, read);
    ApplyCaptions(*this, ui_, read);
    move(read.X, read.Y);
    // What the controls show for the file; the date pickers and ShowDate's enabled state get
    // theirs from the same values at activation.
    PanelValues shown = panel::CollectValues(ui_, state_);
    shown.QQQ = read.QQQ;
    for (std::size_t i = 0; i < shown.Rows.size(); ++i) {
        const std::optional<CalendarDate> date = ParseDateString(read.Rows[i].Date);
        shown.Rows[i].Date = date ? FormatDateString(*date) : std::string();
    }
    loaded_ = LoadedValues(file, shown, env, services_.Formats);
}

PanelValues TWinT1::CollectValues() const
{
    return panel::CollectValues(ui_, state_);
}

bool TWinT1::FullStore()
{
    platform::IniFile file(state_.SettingsFile());
    const settings::Environment env{state_.ProgramFolder, 0};
    try {
        platform::ProfileStoreLock store(file.FileName());
        IniKeySink sink(file);
        WriteFullStore(sink, panel::CollectValues(ui_, state_), env, services_.Formats, loaded_);
    } catch (const platform::ProfileWriteError& error) {
        file.Flush();
        ReportWriteError(error);
        return false;
    }
    file.Flush();
    return true;
}

void TWinT1::ReportWriteError(const platform::ProfileWriteError& error)
{
    services_.Dialogs->Message(error.what(), S(applicationTitle()), BoxIcon::Error);
}

void TWinT1::ApplyPickerFormats()
{
    const std::string picture =
        PickerTimeFormat(services_.STimeFormat, services_.Formats.ShortTimeFormat);
    const QString format = Q(QtTimeFormat(picture));
    for (const AlarmRowControls& row : ui_.Rows)
        row.Time->setDisplayFormat(format);
}

QPoint TWinT1::FramePosition() const
{
    if (!isVisible() && closedAt_)
        return *closedAt_;
    return frameGeometry().topLeft();
}

// ---- commands ----------------------------------------------------------------------------------

void TWinT1::ControlLock()
{
    for (QWidget* w : {static_cast<QWidget*>(ui_.PageC1), static_cast<QWidget*>(ui_.BBexit),
                       static_cast<QWidget*>(ui_.BBVremya), static_cast<QWidget*>(ui_.BBprimenit),
                       static_cast<QWidget*>(ui_.BBok)})
        w->setEnabled(false);
}

void TWinT1::ControlUnlock()
{
    for (QWidget* w : {static_cast<QWidget*>(ui_.PageC1), static_cast<QWidget*>(ui_.BBexit),
                       static_cast<QWidget*>(ui_.BBVremya), static_cast<QWidget*>(ui_.BBprimenit),
                       static_cast<QWidget*>(ui_.BBok)})
        w->setEnabled(true);
}

void TWinT1::BBexitClick()
{
    ControlLock();
    ui_.TimerExit->start();
}

void TWinT1::TimerExitTimer()
{
    ui_.TimerExit->stop();
    close();
}

void TWinT1::BBVremyaClick()
{
    ControlLock();
    const std::string command = platform::DateTimeSettingsCommandLine();
    if (command.empty())
        services_.Dialogs->Message(kNoDateTimeSettings, S(applicationTitle()),
                                   BoxIcon::Information);
    else
        services_.Launcher->WinExec(command, platform::SW_SHOWNORMAL);
    ControlUnlock();
}

void TWinT1::TimerVremyaVzagolokeTimer()
{
    const TitleTexts texts = titleClock_->Tick();
    ui_.SFlash1->player().SetVariable("time", texts.MovieTime);
    setWindowTitle(Q(texts.Caption));
    SetApplicationTitle(Q(texts.ApplicationTitle));
}

void TWinT1::StartTimerFl()
{
    if (!ui_.TimerFl->isActive())
        ui_.TimerFl->start();
}

void TWinT1::TimerFlTimer()
{
    ui_.TimerFl->stop();
    ui_.Pn1->setEnabled(true);
}

void TWinT1::OpenHelp()
{
    services_.Launcher->ShellExecute("", HelpDocument(state_.ProgramFolder).string(), "", {},
                                     platform::SW_RESTORE);
}

void TWinT1::ShowAbout()
{
    about_->exec();
}

void TWinT1::SystemCommand(int command)
{
    if (command == kAboutCommand)
        ShowAbout();
}

// The window manager owns the title bar's menu on X11: the About item is offered in the
// panel's own menu, on a right-click anywhere in the window that has no menu of its own (the
// header, the pages, the bottom band).
void TWinT1::BuildWindowMenu()
{
    windowMenu_ = new QMenu(this);
    windowMenu_->setObjectName(QStringLiteral("SystemMenu"));
    windowMenu_->addSeparator();
    QAction* about = windowMenu_->addAction(QStringLiteral("About Zentrik"));
    about->setData(kAboutCommand);
    windowMenu_->addSeparator();
    windowMenu_->addSeparator();
    QAction* help = windowMenu_->addAction(QStringLiteral("Help"));
    help->setShortcut(QKeySequence(Qt::Key_F1));
    help->setShortcutVisibleInContextMenu(true);
    windowMenu_->addSeparator();
    QAction* quit = windowMenu_->addAction(QStringLiteral("Close"));
    quit->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    quit->setShortcutVisibleInContextMenu(true);
    // Shown in the menu only: F1 is the form's own key handling, Alt+F4 the window manager's.
    for (QAction* a : {help, quit})
        a->setShortcutContext(Qt::WidgetShortcut);
    connect(about, &QAction::triggered, this, [this] { SystemCommand(kAboutCommand); });
    connect(help, &QAction::triggered, this, &TWinT1::OpenHelp);
    connect(quit, &QAction::triggered, this, &QWidget::close);
}

// ---- events ------------------------------------------------------------------------------------

bool TWinT1::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::WindowActivate: {
        const bool result = QWidget::event(event);
        // Only when the form comes back from another window of the panel (a message box, the
        // About box): the first activation ran at the first display.
        // A command that waits is not interrupted by it: it runs when the command has ended.
        if (returnedFromOwnWindow_) {
            returnedFromOwnWindow_ = false;
            RunOutsideWaits(this, [this] { FormActivate(); });
        }
        return result;
    }
    case QEvent::WindowDeactivate:
        returnedFromOwnWindow_ =
            QApplication::activeWindow() != nullptr && QApplication::activeWindow() != this;
        return QWidget::event(event);
    case QEvent::EnterWhatsThisMode:
        // The title bar's help button: the help document at once, no question-mark pointer.
        QWhatsThis::leaveWhatsThisMode();
        OpenHelp();
        return true;
    default: return QWidget::event(event);
    }
}

bool TWinT1::eventFilter(QObject* watched, QEvent* event)
{
    // Every key reaches the form's window before the focused control; F1 there opens help
    // and goes on to the control.
    if (event->type() == QEvent::KeyPress && watched->isWindowType() && watched == windowHandle()
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1)
        OpenHelp();
    return QWidget::eventFilter(watched, event);
}

void TWinT1::closeEvent(QCloseEvent* event)
{
    closedAt_ = frameGeometry().topLeft();
    FormCloseQuery();
    event->accept();
}

void TWinT1::showEvent(QShowEvent* event)
{
    // Before the window is mapped: a window of fixed size offers no minimise or maximise
    // where the window manager honours the hints.
    x11::SetMoveAndCloseOnly(windowHandle());
    QWidget::showEvent(event);
    AlignSendBox(this, ui_);
}

// The first activation follows the first display: the window is on the screen before the
// header movie is loaded and rendered, which takes longer than everything else the window shows.
void TWinT1::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (!shown_) {
        shown_ = true;
        QTimer::singleShot(0, this, &TWinT1::FormActivate);
    }
}

void TWinT1::contextMenuEvent(QContextMenuEvent* event)
{
    windowMenu_->popup(event->globalPos());
}

void TWinT1::changeEvent(QEvent* event)
{
    // The theme changed: the form's palette follows the application's (it has none of its own).
    if ((event->type() == QEvent::ApplicationPaletteChange
         || event->type() == QEvent::PaletteChange)
        && !remapping_) {
        remapping_ = true;
        RemapColours(this);
        remapping_ = false;
    }
    QWidget::changeEvent(event);
}

} // namespace zentrik::panel
