// Pauser as the clock starts it after midnight: one line in the session's log, nothing else.
#include "companions_fixture.h"

namespace zentrik::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using PauserTest = CompanionE2E;

TEST_F(PauserTest, WritesOneLineAndTouchesNothing)
{
    const fs::path log = root_ / "pauser.log";
    // Every path under root_ is recorded before Pauser starts, so any file it adds or removes
    // shows up in the comparison at the end.
    const auto before = [&] {
        std::vector<std::string> all;
        for (const auto& e : fs::recursive_directory_iterator(root_))
            all.push_back(e.path().string());
        return all;
    }();
    // Pauser's output goes into the log, which lies inside root_; that is why the second listing
    // leaves it out.
    Child pauser = Child::Start({(kApp / "Pauser").string()}, Env(), {}, log.string());
    EXPECT_EQ(pauser.Wait(5s), 0);
    const std::string text = ReadBytes(log);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_TRUE(text.starts_with("Pauser: companion: new day ")) << text;
    std::vector<std::string> after;
    for (const auto& e : fs::recursive_directory_iterator(root_))
        if (e.path() != log)
            after.push_back(e.path().string());
    // Only the set of paths is compared, not the contents of the files.
    EXPECT_EQ(after, before);
}

} // namespace
} // namespace zentrik::testing
