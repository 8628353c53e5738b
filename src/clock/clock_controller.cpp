/*
 * Carries out the command form's actions as plain code over the face and form views, the settings
 * store, the launcher and the shared ClockState. Settings come into ClockState through
 * LoadSettings and go back out through SavePosition and SaveMain. FormActivate loads the skin at
 * every activation and starts the workers only once. Button3Click runs the command the scheduler
 * left pending and reports the outcome under its ticket. At close, FormCloseQuery stops the
 * workers and waits until both report stopped, then FormClose returns to top-screen mode and saves
 * the position again.
 */
#include "clock/clock_controller.h"

#include "clock/clock_log.h"
#include "clock/skin_path.h"
#include "platform/log.h"
#include "settings/integer_text.h"
#include "settings/program_files.h"

#include <exception>

namespace zentrik::clock {

const char* const kPanelNotFoundText = "Dialdeck.exe       \rnot found       ";
const char* const kPanelNotFoundCaption = "Failure";

namespace {
constexpr int kExactFit = 2;
} // namespace

// The default skin is known before any load, so a blank path in the record falls back to it from
// the first SkinInUse call on.
ClockController::ClockController(Deps deps) : d_(std::move(deps))
{
    d_.State.SetDefaultSkinPath(settings::DefaultSkinPath(d_.ProgramFolder));
}

void ClockController::LoadSettings()
{
    settings::ClockLoad loaded = d_.Store.LoadSettings();
    // Replace also re-arms every slot and wakes the workers, and the check boxes follow the file's
    // Sec and Date values.
    d_.State.Replace(std::move(loaded.Settings));
    d_.Form.SetCheckStates(loaded.ShowSeconds, loaded.ShowDate);
}

void ClockController::SavePosition()
{
    d_.Store.SavePosition(d_.Face.OuterRect());
}

void ClockController::SaveMain()
{
    const settings::ClockSettings s = d_.State.Snapshot();
    // Opacity comes from the record, but the two flags come from the atomics mirrored from the
    // check boxes, so what is saved is what the user last ticked.
    d_.Store.SaveMain(s.Opacity, d_.State.SkinInUse(), d_.State.ShowSeconds.load(),
                      d_.State.ShowDate.load());
}

void ClockController::ComputeIsSkin()
{
    d_.State.IsSkin.store(IsSkinPath(d_.State.SkinInUse()));
}

void ClockController::FormActivate()
{
    // A blank path is written into the record as the default skin, so the record names the movie
    // that is actually shown.
    const std::string path = d_.State.AdoptSkinInUse();
    d_.Face.LoadMovie(path);
    d_.Face.SetBase(SkinBase(path));
    d_.Face.SetScaleMode(kExactFit);

    // A close under way (Set TopScreen from FormClose) must not start workers it will not wait for.
    if (!d_.State.ThreadsStarted.load() && !d_.State.StopFlag.load()) {
        // Setting the text runs Edit2Change, and the text is parsed again after the workers start;
        // only the low byte is kept as alpha, so 300 becomes 44.
        d_.Form.SetEdit2Text(std::to_string(d_.State.Snapshot().Opacity));
        d_.StartWorkers();
        d_.Sleeper.Sleep(0);
        if (std::optional<int> alpha = settings::ParseInteger(d_.Form.Edit2Text()))
            d_.Face.SetAlpha(*alpha & 0xFF);
        // Set only after StartWorkers returns, so FormCloseQuery waits only for workers that
        // exist.
        d_.State.ThreadsStarted.store(true);
    }
    ComputeIsSkin();
}

void ClockController::Button1Click()
{
    // Returning to frameless top-screen mode first means the outer rectangle saved is the one
    // without the window manager's frame.
    if (!d_.State.TopScreenMode.load())
        Button12Click();
    SavePosition();
    SaveMain();
    d_.Form.CloseForm();
}

void ClockController::Button2Click()
{
    if (!d_.State.TopScreenMode.load())
        Button12Click();
    SavePosition();
    SaveMain();
    LoadSettings();
}

void ClockController::Button3Click()
{
    // Taking the command also empties it under the same lock. A blank command comes back empty
    // with ticket 0, and nothing is reported for it.
    const ClockState::PendingCommand pending = d_.State.TakePendingCommand();
    const std::string& command = pending.Command;
    if (command.empty())
        return;
    // A file that exists under the whole text is what the text means: a program is started, a
    // document opened. Only a text that names no file is split as a command line, so a file
    // whose name has a blank never runs a program that happens to lie beside it under the part
    // before the blank.
    const std::string whole = settings::TrimMessage(command);
    int result = 0;
    if (platform::NamesExistingFile(whole)) {
        result = d_.Launcher.ShellExecute("", whole, "", {}, platform::SW_RESTORE);
    } else {
        // The untrimmed text is tried as a command line first, and the same text is then tried as
        // a document if that fails.
        result = d_.Launcher.WinExec(command, platform::SW_RESTORE);
        if (!platform::StartSucceeded(result))
            result = d_.Launcher.ShellExecute("", command, "", {}, platform::SW_RESTORE);
    }
    const bool started = platform::StartSucceeded(result);
    if (!started)
        qCWarning(log::clock, "could not start \"%s\" as a program or open it as a file (%d)",
                  whole.c_str(), result);
    // The scheduler polls CommandStarted with its ticket; a report under any other ticket leaves
    // it without an answer.
    d_.State.SetCommandStarted(pending.Ticket, started);
}

void ClockController::Button4Click()
{
    if (!d_.State.TopScreenMode.load())
        return;
    d_.State.TopScreenMode.store(false);
    d_.Face.EnterPositionSize();
    d_.Face.SetRegion({FaceRegion::Kind::Whole});
}

void ClockController::Button12Click()
{
    if (d_.State.TopScreenMode.load())
        return;
    d_.State.TopScreenMode.store(true);
    // The shape is cut from the client size: for a 120x90 client the strip runs from x 3 to 117
    // and from y 0 to 30.
    const FaceSize client = d_.Face.ClientSize();
    if (d_.State.EllipseRegion)
        d_.Face.SetRegion({FaceRegion::Kind::Ellipse, 0, 0, client.Width, client.Height});
    if (d_.State.StripRegion)
        d_.Face.SetRegion({FaceRegion::Kind::Rect, 3, 0, client.Width - 3, client.Height / 3});
    d_.Face.EnterTopScreen();
    // Bringing the command form forward activates it, and every activation loads the movie.
    d_.Form.BringToFront();
    // Here FormActivate only reloads the movie once workers run or a stop is raised.
    FormActivate();
}

void ClockController::Button5Click()
{
    LoadSettings();
    ComputeIsSkin();
    // LoadMovie takes SkinInUse, so a blank path in the re-read file shows the default skin.
    d_.Face.LoadMovie(d_.State.SkinInUse());
    ComputeIsSkin();
}

void ClockController::Edit2Change(const std::string& text)
{
    std::optional<int> value = settings::ParseInteger(text);
    if (!value) {
        // The alpha stays as it was, and the open box with this caption takes the new text instead
        // of a second box appearing.
        d_.Form.ShowError("Vantor", settings::InvalidIntegerMessage(text));
        return;
    }
    d_.Face.SetAlpha(*value & 0xFF);
}

void ClockController::Flash1FSCommand(const std::string& command, const std::string&)
{
    // Shapes are cut from the record's face size with a 4-pixel inset: a 200x150 face gives a
    // strip from x 4 to 196 and y 0 to 50. Other commands are ignored, and the flags let
    // Button12Click cut the same shape again.
    const settings::ClockSettings s = d_.State.Snapshot();
    if (command == "O") {
        d_.State.StripRegion = false;
        d_.State.EllipseRegion = true;
        d_.Face.SetRegion({FaceRegion::Kind::Ellipse, 0, 0, s.FaceWidth, s.FaceHeight});
    } else if (command == "Q") {
        d_.State.EllipseRegion = false;
        d_.State.StripRegion = true;
        d_.Face.SetRegion({FaceRegion::Kind::Rect, 4, 0, s.FaceWidth - 4, s.FaceHeight / 3});
    }
}

void ClockController::StartPanel(bool reportFailure)
{
    const int result = d_.Launcher.ShellExecute(
        "open", settings::program_files::WindowsName(settings::program_files::kPanel), "",
        d_.ProgramFolder, platform::SW_RESTORE);
    if (reportFailure && !platform::StartSucceeded(result))
        d_.Form.ShowError(kPanelNotFoundCaption, kPanelNotFoundText);
}

namespace {
// Only exceptions derived from std::exception are caught and logged, so a profile that cannot be
// written does not stop the close.
template <class F>
void SaveAtClose(F&& save)
{
    try {
        save();
    } catch (const std::exception& e) {
        qCWarning(log::clock, "%s", e.what());
    }
}
} // namespace

void ClockController::FormCloseQuery()
{
    SaveAtClose([this] { SavePosition(); });
    d_.State.Stop();
    d_.Sleeper.Sleep(0);
    // Only workers that were started are waited for.
    if (d_.State.ThreadsStarted.load()) {
        ClockState& state = d_.State;
        // Events keep being served while the two stopped flags are polled, so work the workers
        // queued to the GUI thread still gets delivered.
        d_.Form.WaitUntil(
            [&state] { return state.FaceThreadStopped.load() && state.AlarmThreadStopped.load(); });
    }
}

void ClockController::FormClose()
{
    // Stopping first also covers a close that came without a close query, and it keeps the
    // FormActivate under Button12Click from starting workers.
    d_.State.Stop();
    if (!d_.State.TopScreenMode.load())
        Button12Click();
    SaveAtClose([this] { SavePosition(); });
}

} // namespace zentrik::clock
