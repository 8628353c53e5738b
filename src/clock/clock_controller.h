// What the command form's controls do, as plain code over the windows, the settings file and
// the launcher, so every action runs in tests without a display.
#pragma once

#include "clock/clock_state.h"
#include "clock/settings_store.h"
#include "platform/process/process.h"
#include "platform/time/clock_source.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace zentrik::clock {

// A window shape in window coordinates. Rect and Ellipse take right/bottom as exclusive edges
// (the ellipse is inscribed in the rectangle).
struct FaceRegion {
    enum class Kind { Whole, Ellipse, Rect };
    Kind Shape = Kind::Whole;
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    friend bool operator==(const FaceRegion&, const FaceRegion&) = default;
};

struct FaceSize {
    int Width = 0;
    int Height = 0;
};

// The face window TClkOsn1 and its player.
class FaceView {
public:
    virtual ~FaceView() = default;
    virtual void LoadMovie(const std::string& path) = 0;
    virtual void SetBase(const std::string& base) = 0;
    virtual void SetScaleMode(int mode) = 0;
    // Alpha blending on, 0 invisible .. 255 opaque.
    virtual void SetAlpha(int alpha) = 0;
    virtual void SetRegion(const FaceRegion& region) = 0;
    // Outer rectangle on the screen (with the window manager's frame when it has one).
    virtual settings::FaceRect OuterRect() const = 0;
    virtual FaceSize ClientSize() const = 0;
    // Caption and sizing frame on, the mouse reaches it, no shape, the redraw timer off and the
    // movie repainting on its own. The inner size stays.
    virtual void EnterPositionSize() = 0;
    // Frameless, top-most, off the task bar, transparent to the mouse, the redraw timer on.
    // The inner size stays.
    virtual void EnterTopScreen() = 0;
};

// The command form TMainClkXP as far as the actions need it.
class CommandView {
public:
    virtual ~CommandView() = default;
    // Safe from any thread: the check boxes belong to the GUI thread and are set there.
    virtual void SetCheckStates(bool showSeconds, bool showDate) = 0;
    // Changing the text runs Edit2Change, as any change of the edit box does.
    virtual void SetEdit2Text(const std::string& text) = 0;
    virtual std::string Edit2Text() const = 0;
    // An error box; while one with the same caption is open, the new text replaces its text.
    virtual void ShowError(const std::string& caption, const std::string& text) = 0;
    // Closes the command form, which shuts the clock down.
    virtual void CloseForm() = 0;
    // Raises the form above every other window again: a dock or another top-most window that
    // came later may cover its pixel.
    virtual void BringToFront() = 0;
    // Keeps the GUI thread serving events until `done` holds.
    virtual void WaitUntil(const std::function<bool()>& done) = 0;
};

// "Dialdeck.exe       \rnot found       ", caption "Failure".
extern const char* const kPanelNotFoundText;
extern const char* const kPanelNotFoundCaption;

class ClockController {
public:
    struct Deps {
        ClockState& State;
        SettingsStore& Store;
        FaceView& Face;
        CommandView& Form;
        platform::Launcher& Launcher;
        platform::Sleeper& Sleeper;
        std::filesystem::path ProgramFolder;
        // Creates and starts the face driver, then the alarm scheduler.
        std::function<void()> StartWorkers;
    };

    explicit ClockController(Deps deps);

    // LoadSettings: the record replaced under its lock, the check boxes set from Main / Sec and
    // Main / Date. Callable from the scheduler's thread.
    void LoadSettings();
    void SavePosition();
    void SaveMain();

    // Skin loading at every activation of the command form, and the first activation's work.
    void FormActivate();

    void Button1Click();  // "UnLoadApp"
    void Button2Click();  // "Apply"
    void Button3Click();  // "Temp34": the pending command
    void Button4Click();  // "Set Pos/Size"
    void Button12Click(); // "Set TopScreen"
    void Button5Click();  // "ld12258": ReloadSkin
    void Edit2Change(const std::string& text);
    void Flash1FSCommand(const std::string& command, const std::string& args);

    // Starts Dialdeck from the program folder. The right-click reports a failure, the hot key
    // does not.
    void StartPanel(bool reportFailure);

    // The close handshake: the close query (position saved, workers stopped) and the close
    // (back to top-screen mode, position saved again). A failed write at close is reported on
    // stderr and does not keep the clock alive.
    void FormCloseQuery();
    void FormClose();

    void ComputeIsSkin();

private:
    Deps d_;
};

} // namespace zentrik::clock
