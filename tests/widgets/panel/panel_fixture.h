// The control panel's form on the offscreen platform: a private program folder and settings
// folder, a simulated clock, and stand-ins that record what the form would start, sound, show
// or send to a clock.
#pragma once

#include "fake_launcher.h"
#include "panel/core/beeps.h"
#include "panel/core/clock_remote.h"
#include "panel/desktop/dialogs.h"
#include "panel/form/main_form.h"
#include "sim_clock.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace zentrik::panel::testing {

using clock::testing::FakeLauncher;
using clock::testing::SimClock;

// Tones and pauses in the order they happen, on the simulated clock.
class Timeline final : public ToneSink, public platform::Sleeper {
public:
    struct Event {
        enum Kind { Tone, Pause } kind;
        unsigned a; // frequency, or the pause
        unsigned b; // duration of a tone
        friend bool operator==(const Event&, const Event&) = default;
    };
    void Beep(unsigned frequencyHz, unsigned durationMs) override
    {
        events.push_back({Event::Tone, frequencyHz, durationMs});
        elapsedMs += durationMs;
    }
    void Sleep(unsigned milliseconds) override
    {
        events.push_back({Event::Pause, milliseconds, 0});
        elapsedMs += milliseconds;
    }
    std::vector<std::pair<unsigned, unsigned>> Tones() const;
    std::vector<unsigned> Pauses() const;

    std::vector<Event> events;
    unsigned elapsedMs = 0;
};

class RecordingDialogs final : public Dialogs {
public:
    struct Box {
        std::string text, caption;
        BoxIcon icon;
    };
    void Message(const std::string& text, const std::string& caption, BoxIcon icon) override
    {
        boxes.push_back({text, caption, icon});
    }
    bool Confirm(const std::string& text, const std::string& caption) override
    {
        boxes.push_back({text, caption, BoxIcon::Question});
        return answerYes;
    }
    std::vector<Box> boxes;
    bool answerYes = false;
};

class RecordingRemote final : public ClockRemote {
public:
    bool ClockRunning() override { return running; }
    bool HasControl(const Control&) override { return running; }
    bool PostedPress(const Control& c) override { return Log("post " + std::string(c.Caption)); }
    bool SentPress(const Control& c) override { return Log("send " + std::string(c.Caption)); }
    bool SetText(const Control& c, std::string_view text) override
    {
        return Log("settext " + std::string(c.ClassName) + " " + std::string(text));
    }
    bool Close() override { return Log("close"); }
    bool KillByWindow(std::string_view className, std::string_view caption) override
    {
        return Log("kill " + std::string(className) + " " + std::string(caption));
    }
    bool running = false;
    std::vector<std::string> log;

private:
    bool Log(std::string line)
    {
        log.push_back(std::move(line));
        return running;
    }
};

class PanelTest : public ::testing::Test {
protected:
    PanelTest();
    ~PanelTest() override;

    // The folders and the recording stand-ins a form is given; a test replaces what it needs.
    PanelServices Services();
    // Builds the form (which runs the start-up load) with the settings file as it is now.
    TWinT1& MakeForm();
    TWinT1& Form() { return *form_; }
    TWinT1Controls& Ui() { return form_->ui(); }

    std::filesystem::path IniPath() const { return settingsFolder_ / "Vantor.ini"; }
    void WriteIni(const std::string& text) const;
    std::string ReadIni() const;
    // The value of a key as the file holds it; nullopt when the key is not there.
    std::optional<std::string> IniValue(const std::string& section, const std::string& key) const;
    // The keys of the file in file order, as "section/key".
    std::vector<std::string> IniKeys() const;

    zentrik::testing::TempFolder root_{"zentrik-panel"};
    std::filesystem::path app_;
    std::filesystem::path settingsFolder_;
    SimClock clock_;
    Timeline timeline_;
    FakeLauncher launcher_;
    RecordingRemote remote_;
    RecordingDialogs dialogs_;
    platform::LocaleFormats formats_ = platform::LocaleFormats::Default();
    std::optional<std::string> sTimeFormat_ = std::string("HH:mm:ss");
    std::unique_ptr<TWinT1> form_;
};

} // namespace zentrik::panel::testing
