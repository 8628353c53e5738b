// The panel under test: the staged Dialdeck copied into a private program folder (with the
// staged Clk/ and, where a test needs it, the staged Vantor), its own settings and runtime
// folders, a stand-in desktop opener that records what it was asked to open, and its own
// virtual desktop.
#pragma once

#include "xdesktop.h"

#include <gtest/gtest.h>

#include <QRect>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zentrik::testing {

class DialdeckE2E : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path IniPath() const { return config_ / "Zentrik" / "Vantor.ini"; }
    void WriteIni(const std::string& text) const;
    std::optional<std::string> IniValue(const std::string& section, const std::string& key) const;

    std::vector<std::string> Env() const;
    Child StartPanel();
    // Until the panel's main window is mapped and its title clock has named the application
    // window "Zentrik CONTROL" (what a second start looks for).
    bool WaitReady(Child& panel);
    // The panel's main window (628 x 419 client), 0 when there is none.
    unsigned long MainWindow(pid_t pid) const;
    QRect Geometry(unsigned long window) const;
    unsigned long ActiveWindow() const;
    RunResult Msg(const std::vector<std::string>& args) const;

    // Lines the stand-ins wrote: "name|working folder|arguments".
    std::vector<std::string> Log() const;
    bool WaitForLogLines(size_t count, std::chrono::milliseconds timeout) const;

    std::unique_ptr<XDesktop> desktop_;
    std::filesystem::path root_, app_, bin_, config_, runtime_, log_;
};

} // namespace zentrik::testing
