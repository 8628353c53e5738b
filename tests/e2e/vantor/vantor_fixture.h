// The clock under test: the staged Vantor copied into a private program folder beside stand-ins
// for the programs it starts (each logs its name, working folder and arguments), its own
// settings and runtime folders, and its own virtual desktop.
#pragma once

#include "settings/command_form.h"
#include "xdesktop.h"

#include <gtest/gtest.h>

#include <QRect>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace zentrik::testing {

inline const std::string kFormClass(settings::command_form::kClassName);
inline const std::string kCaption(settings::command_form::kCaption);

class VantorE2E : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Tests that run with a compositing manager say so.
    virtual bool WithCompositor() const { return false; }

    std::filesystem::path IniPath() const { return config_ / "Zentrik" / "Vantor.ini"; }
    void WriteIni(const std::string& text) const;
    std::string ReadIni() const;
    // The value of a key in the settings file as the file holds it; empty when absent.
    std::string IniValue(const std::string& section, const std::string& key) const;

    // Starts the clock; with `waitReady` until its command form answers and the face shows.
    // `extraEnv` entries ("NAME=value") are added to its environment.
    Child StartVantor(bool waitReady = true, const std::vector<std::string>& extraEnv = {});
    bool WaitReady(Child& clock);
    // zentrik-msg against this clock's runtime folder.
    RunResult Msg(const std::vector<std::string>& args) const;
    RunResult Press(const std::string& button) const;

    // The face window of the clock process `pid` (title "Vantor", not a dialog); 0 if none.
    unsigned long FaceWindow(pid_t pid) const;
    std::vector<unsigned long> WindowsNamed(pid_t pid, const std::string& regex) const;
    // Inner rectangle on screen, from xwininfo.
    QRect Geometry(unsigned long window) const;
    bool IsDialog(unsigned long window) const;

    // Lines the stand-ins wrote: "name|working folder|arguments".
    std::vector<std::string> Log() const;
    bool WaitForLogLines(size_t count, std::chrono::milliseconds timeout) const;

    std::unique_ptr<XDesktop> desktop_;
    std::filesystem::path root_, app_, bin_, config_, runtime_, log_;
};

} // namespace zentrik::testing
