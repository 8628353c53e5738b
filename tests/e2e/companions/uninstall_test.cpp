// The uninstaller on a real installation: `cmake --install` of this build into a private
// prefix, the uninstaller started from its Uninstall/ folder, its question answered from
// outside through the window directory, like a user's clicks.
#include "companions_fixture.h"

#include "platform/window_layer/windows.h"

#include <set>

namespace zentrik::testing {
namespace {

namespace fs = std::filesystem;
namespace p = zentrik::platform;
using namespace std::chrono_literals;

// Every file and link below `root`, relative to it.
std::set<std::string> FilesBelow(const fs::path& root)
{
    std::set<std::string> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_symlink() || !it->is_directory())
            files.insert(it->path().lexically_relative(root).string());
    return files;
}

std::optional<p::WindowInfo> Window(const std::string& className)
{
    for (const p::WindowInfo& w : p::EnumWindows())
        if (w.ClassName == className)
            return w;
    return std::nullopt;
}

class UninstallTest : public CompanionWindowsE2E {
protected:
    void SetUp() override
    {
        CompanionWindowsE2E::SetUp();
        if (HasFatalFailure())
            return;
        prefix_ = fs::canonical(root_) / "prefix";
        const RunResult install = testing::Run(
            {ZENTRIK_CMAKE, "--install", ZENTRIK_BUILD_DIR, "--prefix", prefix_.string()}, {}, 60s);
        ASSERT_EQ(install.exitCode, 0) << install.out;
        folder_ = prefix_ / "lib/zentrik";
        ASSERT_TRUE(fs::exists(folder_ / "Uninstall/unins000"));
        WriteIni("[Main]\nOpacity=200\n");
        fs::create_directories(config_ / "autostart");
    }

    void WriteAutorun(const fs::path& program)
    {
        WriteBytes(Autorun(), "[Desktop Entry]\nType=Application\nName=Zentrik\nExec="
                                  + program.string() + "\n");
    }
    fs::path Autorun() const { return config_ / "autostart/Zentrik.desktop"; }

    Child StartUninstaller(const std::string& name)
    {
        return Child::Start({(folder_ / "Uninstall" / name).string()},
                            Env({"QT_QPA_PLATFORM=offscreen"}));
    }

    // Presses a control of the uninstaller's window `className`, once that window is there.
    bool Press(const std::string& className, const std::string& controlClass,
               std::optional<std::string> caption)
    {
        if (!WaitFor([&] { return Window(className).has_value(); }, 20s))
            return false;
        const p::HWND control =
            p::FindWindowEx(Window(className)->Handle, {}, controlClass,
                            caption ? std::optional<std::string_view>(*caption) : std::nullopt);
        return control && p::SendPress(control);
    }

    fs::path prefix_, folder_;
};

// The installation is complete: the program folder, links in bin/ that lead to it, menu
// entries that start them by full path, the icon and the metainfo.
TEST_F(UninstallTest, InstallPutsTheProgramFolderAndDesktopFilesUnderThePrefix)
{
    const std::set<std::string> files = FilesBelow(prefix_);
    for (const char* f :
         {"lib/zentrik/Vantor", "lib/zentrik/Notelet", "lib/zentrik/Chimer", "lib/zentrik/Pauser",
          "lib/zentrik/zentrik-msg", "lib/zentrik/zentrik-skin", "lib/zentrik/zentrik.svg",
          "lib/zentrik/Clk/Clock1.ksn", "lib/zentrik/Clk/Select", "lib/zentrik/Clk/Help.hta",
          "lib/zentrik/Uninstall/unins000", "lib/zentrik/Uninstall/unins001", "bin/vantor",
          "bin/zentrik-msg", "bin/zentrik-skin", "share/applications/org.zentrik.Vantor.desktop",
          "share/icons/hicolor/scalable/apps/zentrik.svg",
          "share/metainfo/org.zentrik.Vantor.metainfo.xml"})
        EXPECT_TRUE(files.contains(f)) << f;
    EXPECT_EQ(fs::canonical(prefix_ / "bin/vantor"), folder_ / "Vantor");
    EXPECT_NE(ReadBytes(prefix_ / "share/applications/org.zentrik.Vantor.desktop")
                  .find("\nExec=" + (prefix_ / "bin/vantor").string() + "\n"),
              std::string::npos);
}

// Remove: what the installation put there goes, with this installation's autorun entry; the
// settings stay, and so does a skin the user added, unless asked. Run as unins000 and as its
// twin unins001.
TEST_F(UninstallTest, RemovesTheFolderInstallationAndAutorunKeepingWhatTheUserChose)
{
    struct Case {
        const char* program;
        bool deleteSettings;
        bool deleteAdded;
    };
    for (const Case c : {Case{"unins000", false, false}, Case{"unins001", true, true}}) {
        SCOPED_TRACE(c.program);
        if (!fs::exists(folder_ / "Uninstall")) {
            SetUp();
            ASSERT_FALSE(HasFatalFailure());
        }
        WriteBytes(folder_ / "Clk/Mine.ksn", "<svg/>");
        WriteAutorun(prefix_ / "bin/vantor");
        fs::create_directories(config_ / "Zentrik");
        WriteIni("[Main]\nOpacity=200\n");

        Child uninstaller = StartUninstaller(c.program);
        if (c.deleteSettings) {
            ASSERT_TRUE(Press("Uninstall", "TCheckBox", std::nullopt)); // the first: settings
        }
        if (c.deleteAdded) {
            const auto dialog = Window("Uninstall");
            ASSERT_TRUE(dialog);
            const p::HWND settings = p::FindWindowEx(dialog->Handle, {}, "TCheckBox", std::nullopt);
            ASSERT_TRUE(
                p::SendPress(p::FindWindowEx(dialog->Handle, settings, "TCheckBox", std::nullopt)));
        }
        ASSERT_TRUE(Press("Uninstall", "TButton", "Remove"));
        ASSERT_TRUE(Press("UninstallDone", "TButton", "OK"));
        EXPECT_EQ(uninstaller.Wait(20s), 0);

        if (c.deleteAdded) {
            EXPECT_EQ(FilesBelow(prefix_), std::set<std::string>{});
        } else {
            EXPECT_EQ(FilesBelow(prefix_), std::set<std::string>{"lib/zentrik/Clk/Mine.ksn"});
        }
        EXPECT_FALSE(fs::exists(Autorun()));
        EXPECT_EQ(fs::exists(IniPath()), !c.deleteSettings);
    }
}

// Cancel changes nothing; an autorun entry of another installation is never removed.
TEST_F(UninstallTest, CancelChangesNothingAndAnotherInstallationsAutorunStays)
{
    const std::set<std::string> installed = FilesBelow(prefix_);
    WriteAutorun(prefix_ / "bin/vantor");
    Child cancelled = StartUninstaller("unins000");
    ASSERT_TRUE(Press("Uninstall", "TButton", "Cancel"));
    EXPECT_EQ(cancelled.Wait(20s), 0);
    EXPECT_EQ(FilesBelow(prefix_), installed);
    EXPECT_TRUE(fs::exists(Autorun()));

    const fs::path other = root_ / "other/Vantor";
    fs::create_directories(other.parent_path());
    WriteBytes(other, "#!/bin/sh\n");
    WriteAutorun(other);
    Child removing = StartUninstaller("unins000");
    ASSERT_TRUE(Press("Uninstall", "TButton", "Remove"));
    ASSERT_TRUE(Press("UninstallDone", "TButton", "OK"));
    EXPECT_EQ(removing.Wait(20s), 0);
    EXPECT_FALSE(fs::exists(folder_));
    EXPECT_TRUE(fs::exists(Autorun()));
    EXPECT_TRUE(fs::exists(IniPath()));
}

// Clk/ of the installation is a link to a folder of the user's: Remove with no box ticked takes
// the installation's files and leaves every file over there, and the link.
TEST_F(UninstallTest, AFolderLinkedElsewhereKeepsWhatItLeadsTo)
{
    const fs::path outside = root_ / "my skins";
    fs::rename(folder_ / "Clk", outside);
    WriteBytes(outside / "Mine.ksn", "<svg/>");
    const std::set<std::string> mine = FilesBelow(outside);
    fs::create_directory_symlink(outside, folder_ / "Clk");

    Child uninstaller = StartUninstaller("unins000");
    ASSERT_TRUE(Press("Uninstall", "TButton", "Remove"));
    ASSERT_TRUE(Press("UninstallDone", "TButton", "OK"));
    EXPECT_EQ(uninstaller.Wait(20s), 0);
    EXPECT_EQ(FilesBelow(outside), mine);
    EXPECT_EQ(FilesBelow(prefix_), std::set<std::string>{"lib/zentrik/Clk"});
}

// With the current folder on PATH (".", or an empty entry), the uninstaller's tools - the
// package query, pkexec, the terminal - are never taken from there.
TEST_F(UninstallTest, ProgramsInTheCurrentFolderNeverRun)
{
    const fs::path here = root_ / "here";
    const fs::path ran = root_ / "ran";
    fs::create_directories(here);
    for (const char* tool : {"dpkg-query", "pkexec", "apt-get", "x-terminal-emulator", "sudo"}) {
        // Says that the package "zentrik" owns the file, as the real query would for a package.
        WriteBytes(here / tool, "#!/bin/sh\necho \"$0\" >> '" + ran.string()
                                    + "'\necho 'zentrik: /usr/lib/zentrik/Uninstall/unins000'\n");
        fs::permissions(here / tool, fs::perms::owner_all);
    }
    const char* path = std::getenv("PATH");
    Child uninstaller =
        Child::Start({(folder_ / "Uninstall/unins000").string()},
                     Env({"QT_QPA_PLATFORM=offscreen",
                          "PATH=.::" + std::string(path != nullptr ? path : "/usr/bin")}),
                     here.string());
    ASSERT_TRUE(Press("Uninstall", "TButton", "Cancel"));
    EXPECT_EQ(uninstaller.Wait(20s), 0);
    EXPECT_FALSE(fs::exists(ran)) << ReadBytes(ran);
}

} // namespace
} // namespace zentrik::testing
