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

ClockController::ClockController(Deps deps) : d_(std::move(deps))
{
    d_.state.SetDefaultSkinPath(settings::DefaultSkinPath(d_.programFolder));
}

void ClockController::LoadSettings()
{
    settings::ClockLoad loaded = d_.store.LoadSettings();
    d_.state.Replace(std::move(loaded.Settings));
    d_.form.SetCheckStates(loaded.ShowSeconds, loaded.ShowDate);
}

void ClockController::SavePosition()
{
    d_.store.SavePosition(d_.face.OuterRect());
}

void ClockController::SaveMain()
{
    const settings::ClockSettings s = d_.state.Snapshot();
    d_.store.SaveMain(s.Opacity, d_.state.SkinInUse(), d_.state.ShowSeconds.load(),
                      d_.state.ShowDate.load());
}

void ClockController::ComputeIsSkin()
{
    d_.state.IsSkin.store(IsSkinPath(d_.state.SkinInUse()));
}

void ClockController::FormActivate()
{
    const std::string path = d_.state.AdoptSkinInUse();
    d_.face.LoadMovie(path);
    d_.face.SetBase(SkinBase(path));
    d_.face.SetScaleMode(kExactFit);

    // A close under way (Set TopScreen from FormClose) must not start workers it will not wait for.
    if (!d_.state.ThreadsStarted.load() && !d_.state.StopFlag.load()) {
        d_.form.SetEdit2Text(std::to_string(d_.state.Snapshot().Opacity));
        d_.startWorkers();
        d_.sleeper.Sleep(0);
        if (std::optional<int> alpha = settings::ParseInteger(d_.form.Edit2Text()))
            d_.face.SetAlpha(*alpha & 0xFF);
        d_.state.ThreadsStarted.store(true);
    }
    ComputeIsSkin();
}

void ClockController::Button1Click()
{
    if (!d_.state.TopScreenMode.load())
        Button12Click();
    SavePosition();
    SaveMain();
    d_.form.CloseForm();
}

void ClockController::Button2Click()
{
    if (!d_.state.TopScreenMode.load())
        Button12Click();
    SavePosition();
    SaveMain();
    LoadSettings();
}

void ClockController::Button3Click()
{
    const ClockState::PendingCommand pending = d_.state.TakePendingCommand();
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
        result = d_.launcher.ShellExecute("", whole, "", {}, platform::SW_RESTORE);
    } else {
        result = d_.launcher.WinExec(command, platform::SW_RESTORE);
        if (!platform::StartSucceeded(result))
            result = d_.launcher.ShellExecute("", command, "", {}, platform::SW_RESTORE);
    }
    const bool started = platform::StartSucceeded(result);
    if (!started)
        qCWarning(log::clock, "could not start \"%s\" as a program or open it as a file (%d)",
                  whole.c_str(), result);
    d_.state.SetCommandStarted(pending.Ticket, started);
}

void ClockController::Button4Click()
{
    if (!d_.state.TopScreenMode.load())
        return;
    d_.state.TopScreenMode.store(false);
    d_.face.EnterPositionSize();
    d_.face.SetRegion({FaceRegion::Kind::Whole});
}

void ClockController::Button12Click()
{
    if (d_.state.TopScreenMode.load())
        return;
    d_.state.TopScreenMode.store(true);
    const FaceSize client = d_.face.ClientSize();
    if (d_.state.EllipseRegion)
        d_.face.SetRegion({FaceRegion::Kind::Ellipse, 0, 0, client.width, client.height});
    if (d_.state.StripRegion)
        d_.face.SetRegion({FaceRegion::Kind::Rect, 3, 0, client.width - 3, client.height / 3});
    d_.face.EnterTopScreen();
    // Bringing the command form forward activates it, and every activation loads the movie.
    d_.form.BringToFront();
    FormActivate();
}

void ClockController::Button5Click()
{
    LoadSettings();
    ComputeIsSkin();
    d_.face.LoadMovie(d_.state.SkinInUse());
    ComputeIsSkin();
}

void ClockController::Edit2Change(const std::string& text)
{
    std::optional<int> value = settings::ParseInteger(text);
    if (!value) {
        d_.form.ShowError("Vantor", settings::InvalidIntegerMessage(text));
        return;
    }
    d_.face.SetAlpha(*value & 0xFF);
}

void ClockController::Flash1FSCommand(const std::string& command, const std::string&)
{
    const settings::ClockSettings s = d_.state.Snapshot();
    if (command == "O") {
        d_.state.StripRegion = false;
        d_.state.EllipseRegion = true;
        d_.face.SetRegion({FaceRegion::Kind::Ellipse, 0, 0, s.FaceWidth, s.FaceHeight});
    } else if (command == "Q") {
        d_.state.EllipseRegion = false;
        d_.state.StripRegion = true;
        d_.face.SetRegion({FaceRegion::Kind::Rect, 4, 0, s.FaceWidth - 4, s.FaceHeight / 3});
    }
}

void ClockController::StartPanel(bool reportFailure)
{
    const int result = d_.launcher.ShellExecute(
        "open", settings::program_files::WindowsName(settings::program_files::kPanel), "",
        d_.programFolder, platform::SW_RESTORE);
    if (reportFailure && !platform::StartSucceeded(result))
        d_.form.ShowError(kPanelNotFoundCaption, kPanelNotFoundText);
}

namespace {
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
    d_.state.Stop();
    d_.sleeper.Sleep(0);
    // Only workers that were started are waited for.
    if (d_.state.ThreadsStarted.load()) {
        ClockState& state = d_.state;
        d_.form.WaitUntil(
            [&state] { return state.FaceThreadStopped.load() && state.AlarmThreadStopped.load(); });
    }
}

void ClockController::FormClose()
{
    d_.state.Stop();
    if (!d_.state.TopScreenMode.load())
        Button12Click();
    SaveAtClose([this] { SavePosition(); });
}

} // namespace zentrik::clock
