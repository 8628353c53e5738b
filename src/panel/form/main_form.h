// TWinT1, the control panel's main window: its creation, activation, close and destruction,
// the settings load and stores on its controls, the control lock, Quit and Change time, the
// title clock and the header's re-enable timer, help, About and the power events. The
// behaviour of the pages lives in the subsystem classes it owns (alarm rows, message editor,
// Apply and OK, header commands, clock handling, termination, additions, skin chooser), each in
// its own files; README.md in this folder says which file holds what.
#pragma once

#include "panel/core/settings_io.h"
#include "panel/core/title_clock.h"
#include "panel/pages/panel_context.h"
#include "platform/process/process.h"
#include "platform/time/clock_source.h"
#include "platform/time/datetime.h"

#include <QWidget>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

class QMenu;

namespace zentrik::panel {

class AlarmRows;
class MessageEditor;
class ApplyCommands;
class HeaderCommands;
class ClockHandling;
class Termination;
class Additions;
class SkinChooser;
class TDlgA;

class TWinT1 final : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kClassName = "TWinT1";
    static constexpr const char* kApplicationClassName = "TApplication";
    static constexpr int kAboutCommand = 1025;

    // Runs FormCreate.
    explicit TWinT1(PanelServices services, QWidget* parent = nullptr);
    ~TWinT1() override;

    TWinT1Controls& ui() { return ui_; }
    PanelState& state() { return state_; }
    const PanelServices& services() const { return services_; }
    KeyboardFocusFlag& focusFlag() { return focusFlag_; }
    ControlBeeps& beeps() { return *beeps_; }
    TDlgA& about() { return *about_; }
    QMenu& windowMenu() { return *windowMenu_; }

    AlarmRows& alarmRows() { return *alarmRows_; }
    MessageEditor& messageEditor() { return *messageEditor_; }
    ApplyCommands& applyCommands() { return *applyCommands_; }
    HeaderCommands& headerCommands() { return *headerCommands_; }
    ClockHandling& clockHandling() { return *clockHandling_; }
    Termination& termination() { return *termination_; }
    Additions& additions() { return *additions_; }
    SkinChooser& skinChooser() { return *skinChooser_; }

    // The application window other programs find the panel by (class "TApplication"): it
    // carries the application title. Raising it raises this form.
    QWidget* applicationWindow() const { return applicationWindow_; }
    QString applicationTitle() const;
    void SetApplicationTitle(const QString& title);

    // ---- lifecycle ----
    void FormCreate();
    // At the first display and whenever the form becomes the active window again.
    void FormActivate();
    void FormCloseQuery();
    // The exit store and what follows it; false when the store failed (reported).
    bool FormDestroy();
    // What a power event runs: WM_POWERBROADCAST's handler (the system going to sleep, the
    // session ending).
    void PowerBroadcast();

    // ---- shared by the commands ----
    void ControlLock();
    void ControlUnlock();
    void StartupLoad();
    // The full store; false when a write failed, which has been reported: the caller skips the
    // rest of its command.
    bool FullStore();
    // The values the full store would write, read from the controls.
    PanelValues CollectValues() const;
    // Starts TimerFl unless it is already running.
    void StartTimerFl();

    // ---- handlers ----
    void BBexitClick();
    void TimerExitTimer();
    void BBVremyaClick();
    void TimerVremyaVzagolokeTimer();
    void TimerFlTimer();
    void OpenHelp();
    void ShowAbout();
    // The window menu's commands (the About item is command 1025).
    void SystemCommand(int command);

signals:
    // After the exit store (whatever its outcome).
    void destroyedStore();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void ApplyPickerFormats();
    void ReportWriteError(const platform::ProfileWriteError& error);
    QPoint FramePosition() const;
    void BuildWindowMenu();

    PanelServices services_;
    PanelState state_;
    LoadedValues loaded_; // the settings file's texts at the load, for the stores
    TWinT1Controls ui_;
    KeyboardFocusFlag focusFlag_;
    std::unique_ptr<FocusFlagHook> focusHook_;
    std::unique_ptr<ControlBeeps> beeps_;
    std::unique_ptr<TitleClock> titleClock_;
    QWidget* applicationWindow_ = nullptr;
    QMenu* windowMenu_ = nullptr;
    std::unique_ptr<TDlgA> about_;
    std::optional<QPoint> closedAt_; // the frame's position when the window was closed
    bool shown_ = false;
    bool activated_ = false;
    bool returnedFromOwnWindow_ = false;
    bool remapping_ = false;

    // What the subsystems work with; filled before they are made.
    std::unique_ptr<PanelContext> context_;
    std::unique_ptr<AlarmRows> alarmRows_;
    std::unique_ptr<MessageEditor> messageEditor_;
    std::unique_ptr<ClockHandling> clockHandling_;
    std::unique_ptr<ApplyCommands> applyCommands_;
    std::unique_ptr<HeaderCommands> headerCommands_;
    std::unique_ptr<Termination> termination_;
    std::unique_ptr<Additions> additions_;
    std::unique_ptr<SkinChooser> skinChooser_;
};

} // namespace zentrik::panel
