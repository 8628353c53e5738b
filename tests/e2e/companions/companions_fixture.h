// A private session for the companions on the end-to-end tests' ground: settings, runtime and
// home folders of their own, no session bus unless a test starts one, and the staged programs
// run from where the build staged them.
#pragma once

#include "platform_helper.h"
#include "program_folder_e2e.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zentrik::testing {

inline const std::filesystem::path kApp = StagedApp();

class CompanionE2E : public ProgramFolderE2E {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(MakeFolders("zentrik-companions-"));
        home_ = root_ / "home";
        std::filesystem::create_directories(home_);
        std::filesystem::create_directories(IniPath().parent_path());
    }

    // The environment of a companion of this session; `extra` entries override.
    std::vector<std::string> Env(const std::vector<std::string>& extra = {}) const
    {
        std::vector<std::string> env = FolderEnv();
        env.push_back("HOME=" + home_.string());
        // No bus: a notification service is there only when a test starts one.
        env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + (root_ / "no-bus").string());
        env.insert(env.end(), extra.begin(), extra.end());
        return env;
    }

    std::filesystem::path home_;
};

// A companion test whose own process looks into the session's runtime folder (the window
// directory of the programs it starts).
class CompanionWindowsE2E : public CompanionE2E {
protected:
    void SetUp() override
    {
        CompanionE2E::SetUp();
        runtimeEnv_.emplace("XDG_RUNTIME_DIR", runtime_.string());
    }
    void TearDown() override
    {
        runtimeEnv_.reset();
        CompanionE2E::TearDown();
    }

    std::optional<ScopedEnv> runtimeEnv_;
};

} // namespace zentrik::testing
