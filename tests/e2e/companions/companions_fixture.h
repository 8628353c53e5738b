// A private session for the companions: settings, runtime and home folders of their own, no
// session bus unless a test starts one, and the staged programs.
#pragma once

#include "platform_helper.h"
#include "temp_folder.h"
#include "xdesktop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace zentrik::testing {

inline const std::filesystem::path kApp = ZENTRIK_APP_DIR;

class CompanionSession {
public:
    CompanionSession()
    {
        config = temp.Path() / "config";
        runtime = temp.Path() / "runtime";
        home = temp.Path() / "home";
        for (const auto& d : {config / "Zentrik", runtime, home})
            std::filesystem::create_directories(d);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
    }

    std::filesystem::path Ini() const { return config / "Zentrik" / "Vantor.ini"; }
    void WriteIni(const std::string& text) const { WriteBytes(Ini(), text); }

    // The environment of a companion of this session; `extra` entries override.
    std::vector<std::string> Env(const std::vector<std::string>& extra = {}) const
    {
        std::vector<std::string> env{
            "XDG_CONFIG_HOME=" + config.string(),
            "XDG_RUNTIME_DIR=" + runtime.string(),
            "HOME=" + home.string(),
            // No bus: a notification service is there only when a test starts one.
            "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (temp.Path() / "no-bus").string(),
        };
        env.insert(env.end(), extra.begin(), extra.end());
        return env;
    }

    TempFolder temp{"zentrik-companions"};
    std::filesystem::path config, runtime, home;
};

} // namespace zentrik::testing
