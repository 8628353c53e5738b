// The panel's main form on the offscreen platform with recording stand-ins for everything it
// acts through: one journal, in order, of what the clock was sent, every pause, every tone,
// every box and every program started, so a test sees each step of a command in its place.
#pragma once

#include "panel/core/clock_remote.h"
#include "panel/desktop/dialogs.h"
#include "panel/form/main_form.h"

#include "sim_clock.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zentrik::panel::testing {

struct Journal {
    std::vector<std::string> lines;
    void Add(std::string line) { lines.push_back(std::move(line)); }
    // The lines that start with `prefix`, in order.
    std::vector<std::string> Starting(const std::string& prefix) const;
    bool Has(const std::string& line) const;
};

// A clock that runs or not; it ends when it is sent WM_CLOSE or killed.
class RecordingRemote final : public ClockRemote {
public:
    explicit RecordingRemote(Journal& journal) : journal_(journal) {}
    bool ClockRunning() override { return running; }
    bool HasControl(const Control&) override { return running; }
    bool PostedPress(const Control& control) override;
    bool SentPress(const Control& control) override;
    bool SetText(const Control& control, std::string_view text) override;
    bool Close() override;
    bool KillByWindow(std::string_view className, std::string_view caption) override;

    bool running = false;
    std::function<void()> onClose; // runs when WM_CLOSE reaches a running clock

private:
    Journal& journal_;
};

class JournalSleeper final : public platform::Sleeper {
public:
    explicit JournalSleeper(Journal& journal) : journal_(journal) {}
    void Sleep(unsigned ms) override { journal_.Add("sleep " + std::to_string(ms)); }

private:
    Journal& journal_;
};

class JournalTones final : public ToneSink {
public:
    explicit JournalTones(Journal& journal) : journal_(journal) {}
    void Beep(unsigned hz, unsigned ms) override
    {
        journal_.Add("beep " + std::to_string(hz) + " " + std::to_string(ms));
    }

private:
    Journal& journal_;
};

class JournalDialogs final : public Dialogs {
public:
    explicit JournalDialogs(Journal& journal) : journal_(journal) {}
    void Message(const std::string& text, const std::string& caption, BoxIcon icon) override;
    bool Confirm(const std::string& text, const std::string& caption) override;

    bool answerYes = false;
    std::vector<BoxIcon> icons;
    std::vector<std::string> captions;

private:
    Journal& journal_;
};

class JournalLauncher final : public platform::Launcher {
public:
    explicit JournalLauncher(Journal& journal) : journal_(journal) {}
    int WinExec(std::string_view commandLine, int) override;
    int ShellExecute(std::string_view verb, std::string_view file, std::string_view parameters,
                     const std::filesystem::path& folder, int show) override;

private:
    Journal& journal_;
};

// The short chime with its pauses as the journal shows it.
std::vector<std::string> ShortChime();
std::vector<std::string> LongChime();
std::vector<std::string> UninstallChime();

class PanelHandlingTest : public ::testing::Test {
protected:
    PanelHandlingTest();
    ~PanelHandlingTest() override;

    // Builds the form; write the settings file and program folder's files first.
    TWinT1& Form();
    // Destroys the form (without its exit store); the next Form() builds a new one.
    void DropForm();
    // The settings file's text, "" when it does not exist.
    std::string Ini() const;
    void WriteIni(const std::string& text) const;
    // Copies the header movie from the sources into Clk.
    void InstallHeaderMovie() const;
    void Touch(const std::filesystem::path& file) const;

    std::filesystem::path ProgramFolder() const { return folder_.Path() / "app"; }
    std::filesystem::path Settings() const { return folder_.Path() / "config" / "Zentrik"; }
    std::string P(const std::string& relative) const
    {
        return (ProgramFolder() / relative).string();
    }

    ::zentrik::testing::TempFolder folder_{"panel-handling"};
    Journal journal;
    clock::testing::SimClock time;
    JournalSleeper sleeper{journal};
    JournalTones tones{journal};
    RecordingRemote remote{journal};
    JournalDialogs dialogs{journal};
    JournalLauncher launcher{journal};

private:
    std::unique_ptr<TWinT1> form_;
};

// Appends `b` to `a`.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b);

} // namespace zentrik::panel::testing
