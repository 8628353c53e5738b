// The clock under test: the staged Vantor copied into a private program folder beside stand-ins
// for the programs it starts (each logs its name, working folder and arguments), its own
// settings and runtime folders, and its own virtual desktop.
#pragma once

#include "program_folder_e2e.h"
#include "settings/command_form.h"

#include <gtest/gtest.h>

#include <QRect>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace zentrik::testing {

inline const std::string kFormClass(settings::command_form::kClassName);
inline const std::string kCaption(settings::command_form::kCaption);

class VantorE2E : public ProgramFolderE2E {
protected:
    void SetUp() override;
    // Tests that run with a compositing manager say so.
    virtual bool WithCompositor() const { return false; }

    // The value of a key in the settings file as the file holds it; empty when absent.
    std::string IniValue(const std::string& section, const std::string& key) const
    {
        return IniEntry(section, key).value_or("");
    }

    // Starts the clock; with `waitReady` until its command form answers and the face shows.
    // `extraEnv` entries ("NAME=value") are added to its environment.
    Child StartVantor(bool waitReady = true, const std::vector<std::string>& extraEnv = {});
    bool WaitReady(Child& clock);
    RunResult Press(const std::string& button) const;

    // The face window of the clock process `pid` (title "Vantor", not a dialog); 0 if none.
    unsigned long FaceWindow(pid_t pid) const;
    // The face once the window manager has framed it (position/size mode); 0 if it is not
    // framed within a few seconds.
    unsigned long FramedFace(pid_t pid) const;
    std::vector<unsigned long> WindowsNamed(pid_t pid, const std::string& regex) const;
    bool IsDialog(unsigned long window) const;
};

} // namespace zentrik::testing
