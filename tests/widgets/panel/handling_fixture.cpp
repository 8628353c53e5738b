/*
 * Implements the recording side of the panel tests: each collaborator the form is handed writes
 * one line to a shared Journal, so the order of clock messages, pauses, tones, boxes and launches
 * can be compared as a plain list of strings. PanelHandlingTest owns the journal and every
 * collaborator, builds the TWinT1 lazily on the first Form() call from a PanelServices pointing at
 * them, and drops it in DropForm or its destructor, flushing pending Qt events afterwards. The
 * chime helpers turn the tune tables into the same "beep"/"sleep" lines, so an expected sequence
 * can be joined with operator+. main runs every test under one QApplication on a private runtime
 * folder.
 */
#include "handling_fixture.h"

#include <QApplication>

#include <algorithm>
#include <fstream>
#include <span>
#include <sstream>
#include <unistd.h>

namespace zentrik::panel::testing {

namespace fs = std::filesystem;

namespace {

// Names a control by its caption, or by its class name when the caption is empty, so a journal
// line reads like "posted OK".
std::string Target(const ClockRemote::Control& control)
{
    return std::string(control.Caption.empty() ? control.ClassName : control.Caption);
}

// Renders a tune exactly as JournalTones and JournalSleeper would record it: a step {440, 100, 0}
// gives only "beep 440 100", while {440, 100, 50} adds "sleep 50" after it.
std::vector<std::string> Tune(std::span<const TuneStep> steps)
{
    std::vector<std::string> lines;
    for (const TuneStep& s : steps) {
        lines.push_back("beep " + std::to_string(s.FrequencyHz) + " "
                        + std::to_string(s.DurationMs));
        if (s.PauseMs != 0)
            lines.push_back("sleep " + std::to_string(s.PauseMs));
    }
    return lines;
}

} // namespace

// Takes `a` by value, so a temporary such as ShortChime() is extended in place and sums chain:
// ShortChime() + LongChime().
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<std::string> Journal::Starting(const std::string& prefix) const
{
    std::vector<std::string> out;
    // rfind with position 0 only matches at the start, making this a prefix test; an empty prefix
    // matches every line.
    for (const std::string& line : lines)
        if (line.rfind(prefix, 0) == 0)
            out.push_back(line);
    return out;
}

bool Journal::Has(const std::string& line) const
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool RecordingRemote::PostedPress(const Control& control)
{
    // A clock that is not running refuses the message and leaves no line, so the journal holds
    // only what a running clock received.
    if (!running)
        return false;
    journal_.Add("posted " + Target(control));
    return true;
}

bool RecordingRemote::SentPress(const Control& control)
{
    if (!running)
        return false;
    journal_.Add("sent " + Target(control));
    return true;
}

bool RecordingRemote::SetText(const Control& control, std::string_view text)
{
    if (!running)
        return false;
    journal_.Add("settext " + Target(control) + " " + std::string(text));
    return true;
}

// running is cleared after onClose returns, so the clock has ended whatever the callback did to
// it.
bool RecordingRemote::Close()
{
    if (!running)
        return false;
    journal_.Add("close");
    if (onClose)
        onClose();
    running = false;
    return true;
}

// Unlike the messages, a kill is journaled even with no clock running; the result says whether one
// was running before it.
bool RecordingRemote::KillByWindow(std::string_view className, std::string_view caption)
{
    journal_.Add("kill " + std::string(className) + " " + std::string(caption));
    const bool ended = running;
    running = false;
    return ended;
}

// icons and captions grow together, so index i of both belongs to the i-th box.
void JournalDialogs::Message(const std::string& text, const std::string& caption, BoxIcon icon)
{
    journal_.Add("message " + text);
    icons.push_back(icon);
    captions.push_back(caption);
}

// Every confirmation is recorded with the Question icon and answered with the current answerYes.
bool JournalDialogs::Confirm(const std::string& text, const std::string& caption)
{
    journal_.Add("confirm " + text);
    icons.push_back(BoxIcon::Question);
    captions.push_back(caption);
    return answerYes;
}

int JournalLauncher::WinExec(std::string_view commandLine, int)
{
    journal_.Add("winexec " + std::string(commandLine));
    return 33;
}

int JournalLauncher::ShellExecute(std::string_view verb, std::string_view file,
                                  std::string_view parameters, const fs::path& folder, int show)
{
    // For ShellExecute("", ".../Vantor", "", {}, SW_RESTORE) the line is just "shell .../Vantor";
    // with the verb "open" it becomes "shell .../Vantor [open|||" followed by the show value and
    // "]".
    std::string line = "shell " + std::string(file);
    // What every start of the panel leaves empty shows only when it is not.
    if (!verb.empty() || !parameters.empty() || !folder.empty() || show != platform::SW_RESTORE)
        line += " [" + std::string(verb) + "|" + std::string(parameters) + "|" + folder.string()
                + "|" + std::to_string(show) + "]";
    journal_.Add(line);
    return 42;
}

std::vector<std::string> ShortChime()
{
    return Tune(kShortChime);
}

std::vector<std::string> LongChime()
{
    return Tune(kLongChime);
}

std::vector<std::string> UninstallChime()
{
    return Tune(kUninstallChime);
}

PanelHandlingTest::PanelHandlingTest()
{
    // Both folders exist before a form is built, so settings and Clk files can be written by the
    // test or the form.
    fs::create_directories(ProgramFolder() / "Clk");
    fs::create_directories(Settings());
    // A fixed simulated moment keeps anything the form derives from the time the same on every
    // run.
    time.Set(2024, 5, 17, 10, 30, 0);
}

PanelHandlingTest::~PanelHandlingTest()
{
    // The form goes first, while the journal and services it points at, which are members
    // destroyed after this body, still exist.
    form_.reset();
    // Boxes, dialogs and timers of one test end with it.
    QApplication::processEvents();
}

TWinT1& PanelHandlingTest::Form()
{
    if (!form_) {
        PanelServices s;
        s.ProgramFolder = ProgramFolder();
        s.SettingsFolder = Settings();
        s.Launcher = &launcher;
        s.Time = &time;
        s.Sleeper = &sleeper;
        s.Tones = &tones;
        s.Remote = &remote;
        s.Dialogs = &dialogs;
        // PanelServices carries pointers to fixture members; they outlive the form because form_
        // is reset before them.
        form_ = std::make_unique<TWinT1>(std::move(s));
    }
    return *form_;
}

void PanelHandlingTest::DropForm()
{
    form_.reset();
    // Delivers the old form's deferred deletions and queued events before a later Form() builds a
    // new one.
    QApplication::processEvents();
}

std::string PanelHandlingTest::Ini() const
{
    std::ifstream in(Settings() / "Vantor.ini", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void PanelHandlingTest::WriteIni(const std::string& text) const
{
    // Replaces the whole file in binary mode, so the form reads exactly the given bytes.
    std::ofstream(Settings() / "Vantor.ini", std::ios::binary) << text;
}

void PanelHandlingTest::InstallHeaderMovie() const
{
    // overwrite_existing lets a test install the movie more than once without an exception.
    fs::copy_file(fs::path(ZENTRIK_ASSETS_DIR) / "Select", ProgramFolder() / "Clk" / "Select",
                  fs::copy_options::overwrite_existing);
}

void PanelHandlingTest::Touch(const fs::path& file) const
{
    fs::create_directories(file.parent_path());
    // A shell header plus owner-only rwx makes the file an existing executable program for launch
    // and refusal checks.
    std::ofstream(file) << "#!/bin/sh\n";
    fs::permissions(file, fs::perms::owner_all, fs::perm_options::replace);
}

} // namespace zentrik::panel::testing

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    // The offscreen platform is chosen only when none is set, so a run can still pick its own.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A private runtime folder: the atoms these tests add and delete stay out of the session's.
    const fs::path runtime =
        fs::temp_directory_path() / ("panel-handling-" + std::to_string(::getpid()));
    // Named by process id so concurrent test runs get separate folders.
    fs::create_directories(runtime);
    // Owner-only permissions, as a runtime folder is expected to have.
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    int rc = 0;
    {
        // The application lives in an inner scope so it is destroyed before the runtime folder is
        // removed.
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        rc = RUN_ALL_TESTS();
    }
    std::error_code ec;
    // The error_code overload keeps a failed cleanup from throwing or changing the exit code.
    fs::remove_all(runtime, ec);
    return rc;
}
