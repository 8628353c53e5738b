// The panel under test: the staged Dialdeck copied into a private program folder (with the
// staged Clk/ and, where a test needs it, the staged Vantor), its own settings and runtime
// folders, a stand-in desktop opener that records what it was asked to open, and its own
// virtual desktop.
#pragma once

#include "program_folder_e2e.h"

#include <gtest/gtest.h>

#include <QRect>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zentrik::testing {

class DialdeckE2E : public ProgramFolderE2E {
protected:
    void SetUp() override;

    std::optional<std::string> IniValue(const std::string& section, const std::string& key) const
    {
        return IniEntry(section, key);
    }

    // The common environment, with the beeps going to ALSA's null device.
    std::vector<std::string> Env() const;
    Child StartPanel();
    // Until the panel's main window is mapped and its title clock has named the application
    // window "Zentrik CONTROL" (what a second start looks for).
    bool WaitReady(Child& panel);
    // The panel's main window (628 x 419 client), 0 when there is none.
    unsigned long MainWindow(pid_t pid) const;
    unsigned long ActiveWindow() const;
};

} // namespace zentrik::testing
