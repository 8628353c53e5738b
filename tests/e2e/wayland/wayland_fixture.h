// The staged programs in a private program folder, run inside a private Wayland session (GNOME's
// or Plasma's compositor, headless) with the environment such a session gives its programs; the
// X side is read on the session's XWayland. A compositor that cannot run here skips the test.
#pragma once

#include "program_folder_e2e.h"
#include "settings/command_form.h"
#include "wayland_session.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zentrik::testing {

inline const std::string kFormClass(settings::command_form::kClassName);
inline const std::string kCaption(settings::command_form::kCaption);

class WaylandE2E : public ProgramFolderE2E, public ::testing::WithParamInterface<Compositor> {
protected:
    void SetUp() override;
    void TearDown() override;

    // The session's environment, this test's folders and the stand-ins first on PATH. Qt is left
    // to choose its platform, as in a real session: nothing names one.
    std::vector<std::string> Env() const;
    RunResult Msg(const std::vector<std::string>& args) const;

    // Starts the clock and waits until its command form answers and its face is on XWayland.
    Child StartVantor(const std::vector<std::string>& extraEnv = {});
    // The viewable X windows of `pid` whose title matches `regex`.
    std::vector<unsigned long> WindowsNamed(pid_t pid, const std::string& regex) const;
    // The clock's face: its viewable X window titled "Vantor"; 0 when there is none.
    unsigned long FaceWindow(pid_t pid) const;
    // The program's output so far (what it logged).
    std::string Output(const std::string& program) const;

    std::unique_ptr<WaylandSession> session_;
};

// "mutter" / "kwin" as the tests' parameter names.
std::string CompositorParamName(const ::testing::TestParamInfo<Compositor>& info);

} // namespace zentrik::testing
