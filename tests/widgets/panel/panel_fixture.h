// The control panel's form on the offscreen platform: a private program folder and settings
// folder, a simulated clock, and recording stand-ins for everything the form acts through. Each
// stand-in keeps its own record and also writes one line to a shared journal, in order, so a
// test sees every step of a command in its place: what the clock was sent, every pause and
// tone, every box and every program started.
#pragma once

#include "fake_launcher.h"
#include "ini_text.h"
#include "panel/core/clock_remote.h"
#include "panel/desktop/dialogs.h"
#include "panel/form/main_form.h"
#include "sim_clock.h"
#include "temp_folder.h"
#include "tone_timeline.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zentrik::panel::testing {

using clock::testing::FakeLauncher;
using clock::testing::SimClock;

class RecordingDialogs final : public Dialogs {
public:
    struct Box {
        std::string text, caption;
        BoxIcon icon;
    };
    explicit RecordingDialogs(Journal* journal = nullptr) : journal_(journal) {}
    void Message(const std::string& text, const std::string& caption, BoxIcon icon) override;
    bool Confirm(const std::string& text, const std::string& caption) override;

    std::vector<Box> boxes;
    bool answerYes = false;

private:
    Journal* journal_;
};

// A clock that runs or not: it takes presses and texts only while running, and ends when it is
// sent WM_CLOSE or killed. `log` holds what reached it: "posted <control>", "sent <control>",
// "settext <control> <text>", "close", "kill <class> <caption>" (a control by its caption, else
// its class).
class RecordingRemote final : public ClockRemote {
public:
    explicit RecordingRemote(Journal* journal = nullptr) : journal_(journal) {}
    bool ClockRunning() override { return running; }
    bool HasControl(const Control&) override { return running; }
    bool PostedPress(const Control& control) override;
    bool SentPress(const Control& control) override;
    bool SetText(const Control& control, std::string_view text) override;
    bool Close() override;
    bool KillByWindow(std::string_view className, std::string_view caption) override;

    bool running = false;
    std::vector<std::string> log;
    std::function<void()> onClose; // runs when WM_CLOSE reaches a running clock

private:
    void Add(std::string line);
    Journal* journal_;
};

// The short chime with its pauses as the journal shows it.
std::vector<std::string> ShortChime();
std::vector<std::string> LongChime();
std::vector<std::string> UninstallChime();

// Appends `b` to `a`.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b);

class PanelTest : public ::testing::Test {
protected:
    PanelTest();
    ~PanelTest() override;

    // The folders and the recording stand-ins a form is given; a test replaces what it needs.
    PanelServices Services();
    // Builds a new form (which runs the start-up load) with the settings file as it is now.
    TWinT1& MakeForm();
    // The form, built on first use.
    TWinT1& Form();
    // Destroys the form (without its exit store); the next Form() builds a new one.
    void DropForm();
    // Shows the form and returns once it is exposed and its first activation (which follows
    // its first paint and loads the header movie) has run.
    void ShowActivated(TWinT1& form);
    TWinT1Controls& Ui() { return form_->ui(); }

    std::filesystem::path IniPath() const { return settingsFolder_ / "Vantor.ini"; }
    void WriteIni(const std::string& text) const;
    // The settings file's text, "" when it does not exist.
    std::string ReadIni() const;
    // The value of a key as the file holds it; nullopt when the key is not there.
    std::optional<std::string> IniValue(const std::string& section, const std::string& key) const
    {
        return zentrik::testing::IniValue(ReadIni(), section, key);
    }
    // The keys of the file in file order, as "section/key".
    std::vector<std::string> IniKeys() const { return zentrik::testing::IniKeys(ReadIni()); }

    // Copies the header movie from the sources into Clk.
    void InstallHeaderMovie() const;
    // An executable file (and its folders).
    void Touch(const std::filesystem::path& file) const;
    // A path in the program folder, as text.
    std::string P(const std::string& relative) const { return (app_ / relative).string(); }

    zentrik::testing::TempFolder root_{"zentrik-panel"};
    std::filesystem::path app_;
    std::filesystem::path settingsFolder_;
    Journal journal_;
    SimClock clock_;
    Timeline timeline_{&journal_};
    FakeLauncher launcher_;
    RecordingRemote remote_{&journal_};
    RecordingDialogs dialogs_{&journal_};
    platform::LocaleFormats formats_ = platform::LocaleFormats::Default();
    std::optional<std::string> sTimeFormat_ = std::string("HH:mm:ss");
    std::unique_ptr<TWinT1> form_;
};

} // namespace zentrik::panel::testing
