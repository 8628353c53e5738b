#include "panel_fixture.h"

#include <QApplication>
#include <QTest>

#include <fstream>

namespace zentrik::panel::testing {

namespace fs = std::filesystem;

namespace {

// A control is named by its caption, or by its class when the caption is empty, so a control with
// no caption still gets a readable log line.
std::string Target(const ClockRemote::Control& control)
{
    return std::string(control.Caption.empty() ? control.ClassName : control.Caption);
}

} // namespace

// `a` is taken by value and extended in place, so expected journal lines can be joined, as in
// ShortChime() + LongChime().
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Every box is recorded, even with no journal attached.
void RecordingDialogs::Message(const std::string& text, const std::string& caption, BoxIcon icon)
{
    boxes.push_back({text, caption, icon});
    if (journal_)
        journal_->Add("message " + text);
}

// Recorded with the Question icon; with `answerYes` left false, every confirm is answered No.
bool RecordingDialogs::Confirm(const std::string& text, const std::string& caption)
{
    boxes.push_back({text, caption, BoxIcon::Question});
    if (journal_)
        journal_->Add("confirm " + text);
    return answerYes;
}

// The journal gets its copy first, because the move below empties `line`.
void RecordingRemote::Add(std::string line)
{
    if (journal_)
        journal_->Add(line);
    log.push_back(std::move(line));
}

// A stopped clock refuses the press and leaves no trace in the log or the journal.
bool RecordingRemote::PostedPress(const Control& control)
{
    if (!running)
        return false;
    Add("posted " + Target(control));
    return true;
}

bool RecordingRemote::SentPress(const Control& control)
{
    if (!running)
        return false;
    Add("sent " + Target(control));
    return true;
}

bool RecordingRemote::SetText(const Control& control, std::string_view text)
{
    if (!running)
        return false;
    Add("settext " + Target(control) + " " + std::string(text));
    return true;
}

// `onClose` runs while `running` is still true, so it sees a live clock; a second Close returns
// false and records nothing.
bool RecordingRemote::Close()
{
    if (!running)
        return false;
    Add("close");
    if (onClose)
        onClose();
    running = false;
    return true;
}

// Recorded even when no clock runs; the result says whether a running clock was ended.
bool RecordingRemote::KillByWindow(std::string_view className, std::string_view caption)
{
    Add("kill " + std::string(className) + " " + std::string(caption));
    const bool ended = running;
    running = false;
    return ended;
}

std::vector<std::string> ShortChime()
{
    return TuneLines(kShortChime);
}

std::vector<std::string> LongChime()
{
    return TuneLines(kLongChime);
}

std::vector<std::string> UninstallChime()
{
    return TuneLines(kUninstallChime);
}

PanelTest::PanelTest()
{
    app_ = root_ / "app";
    settingsFolder_ = root_ / "config" / "Zentrik";
    fs::create_directories(app_ / "Clk");
    fs::create_directories(settingsFolder_);
    // A fixed simulated time, so every test starts from the same moment.
    clock_.Set(2026, 12, 13, 4, 5, 6);
    // Every start in the journal; what every start of the panel leaves empty shows only when it
    // is not.
    launcher_.onLaunch = [this](const clock::testing::Launch& l) {
        if (l.how == "winexec") {
            journal_.Add("winexec " + l.file);
            return;
        }
        // The bracket appears only when a start departs from the plain default, e.g. verb "open"
        // gives "shell /x [open|||N]", with N the show number.
        std::string line = "shell " + l.file;
        if (!l.verb.empty() || !l.parameters.empty() || !l.folder.empty()
            || l.show != platform::SW_RESTORE)
            line += " [" + l.verb + "|" + l.parameters + "|" + l.folder + "|"
                    + std::to_string(l.show) + "]";
        journal_.Add(line);
    };
}

PanelTest::~PanelTest()
{
    form_.reset();
    // Boxes, dialogs and timers of one test end with it.
    QApplication::processEvents();
}

// Paths and formats are copied at call time, so a test that changes `settingsFolder_` before
// MakeForm gives the next form the new folder.
PanelServices PanelTest::Services()
{
    PanelServices s;
    s.ProgramFolder = app_;
    s.SettingsFolder = settingsFolder_;
    s.Launcher = &launcher_;
    s.Time = &clock_;
    s.Sleeper = &timeline_;
    s.Tones = &timeline_;
    s.Remote = &remote_;
    s.Dialogs = &dialogs_;
    s.Formats = formats_;
    s.STimeFormat = sTimeFormat_;
    return s;
}

TWinT1& PanelTest::MakeForm()
{
    // Any earlier form is destroyed only after the new one is built.
    form_ = std::make_unique<TWinT1>(Services());
    return *form_;
}

TWinT1& PanelTest::Form()
{
    return form_ ? *form_ : MakeForm();
}

void PanelTest::DropForm()
{
    form_.reset();
    QApplication::processEvents();
}

void PanelTest::ShowActivated(TWinT1& form)
{
    form.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The first paint posts the first activation; painting now and serving the posted calls
    // runs it, whether the exposure painted already or not.
    form.repaint();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void PanelTest::WriteIni(const std::string& text) const
{
    // Binary mode writes "\n" unchanged, so byte-for-byte comparisons with ReadIni hold.
    fs::create_directories(settingsFolder_);
    std::ofstream(IniPath(), std::ios::binary) << text;
}

std::string PanelTest::ReadIni() const
{
    return zentrik::testing::ReadBytes(IniPath());
}

void PanelTest::InstallHeaderMovie() const
{
    // Overwriting lets a test install the movie more than once without an error.
    fs::copy_file(fs::path(ZENTRIK_ASSETS_DIR) / "Select", app_ / "Clk" / "Select",
                  fs::copy_options::overwrite_existing);
}

void PanelTest::Touch(const fs::path& file) const
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "#!/bin/sh\n";
    // Replace leaves only the owner's read, write and execute bits.
    fs::permissions(file, fs::perms::owner_all, fs::perm_options::replace);
}

} // namespace zentrik::panel::testing
