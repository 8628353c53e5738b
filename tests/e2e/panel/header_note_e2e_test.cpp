// The header's Note button on a panel whose program folder its user cannot write, as a system
// installation's: the note lands in the user's own data folder, and a data folder that is not
// the user's own (another user's, or reached through a link) is refused with the error box.
// Root writes wherever it likes, so under root the panel runs as "nobody".
#include "dialdeck_fixture.h"

#include "temp_folder.h"

#include <QFile>
#include <QRegularExpression>

#include <fstream>
#include <functional>
#include <grp.h>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace zentrik::testing {
namespace {

namespace fs = std::filesystem;

// The centre of the header movie's element that sends `command` with `arg`.
QPoint HeaderButton(const fs::path& movie, const QString& command, const QString& arg)
{
    // An unreadable movie or no matching element gives the null point, which ClickNote rejects.
    QFile file(QString::fromStdString(movie.string()));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The pattern needs zm:command, then zm:arg, then a rect whose x, y, width and height come in
    // that order; any other attribute order is not found.
    const QRegularExpression element(
        "zm:command=\"" + QRegularExpression::escape(command) + "\"\\s+zm:arg=\""
        + QRegularExpression::escape(arg)
        + "\">\\s*<rect[^>]*\\bx=\"([\\d.]+)\"\\s+y=\"([\\d.]+)\"\\s+width=\"([\\d.]+)\"\\s+"
          "height=\"([\\d.]+)\"");
    const QRegularExpressionMatch m = element.match(QString::fromUtf8(file.readAll()));
    if (!m.hasMatch())
        return {};
    // The centre is truncated to whole pixels: x 10, width 25, y 4, height 20 give (22, 14).
    return QPoint(int(m.captured(1).toDouble() + m.captured(3).toDouble() / 2),
                  int(m.captured(2).toDouble() + m.captured(4).toDouble() / 2));
}

struct stat Stat(const fs::path& path)
{
    // lstat reports a link itself, not its target; if it fails, the zeroed struct gives uid 0 and
    // mode 0.
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st;
}

class HeaderNoteE2E : public DialdeckE2E {
protected:
    void SetUp() override
    {
        DialdeckE2E::SetUp();
        // The base SetUp may have skipped or failed; nothing below is done in either case.
        if (IsSkipped() || HasFatalFailure())
            return;
        // A Clk of its own: the staged one is the build's, which the test must not touch.
        fs::remove(app_ / "Clk");
        fs::copy(StagedApp() / "Clk", app_ / "Clk", fs::copy_options::recursive);
        home_ = root_ / "home";
        fs::create_directories(home_);
        uid_ = ::geteuid();
        gid_ = ::getegid();
        // Root may write anywhere, which would hide the refusals under test, so the panel runs as
        // nobody.
        if (uid_ == 0) {
            const passwd* nobody = ::getpwnam("nobody");
            if (nobody == nullptr)
                GTEST_SKIP() << "running as root, and there is no user nobody to run the panel as";
            uid_ = nobody->pw_uid;
            gid_ = nobody->pw_gid;
            // Mode 0755 on root_ lets nobody pass through it to the folders given below.
            fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read
                                       | fs::perms::group_exec | fs::perms::others_read
                                       | fs::perms::others_exec);
            for (const fs::path& own : {config_, runtime_, home_})
                GiveToUser(own);
        }
        // What a system installation leaves: the program folder and its Clk are not the
        // user's to write.
        for (const fs::path& folder : {app_ / "Clk", app_})
            ::chmod(folder.c_str(), 0555);
    }

    void TearDown() override
    {
        // The panel is released first, then the folders are reopened, because the base tear-down
        // removes entries inside app_ and needs write access to it.
        panel_ = Child();
        // app_ is empty when SetUp stopped before making the folders.
        if (!app_.empty()) {
            ::chmod(app_.c_str(), 0755);
            ::chmod((app_ / "Clk").c_str(), 0755);
        }
        DialdeckE2E::TearDown();
    }

    // The test process's own euid; uid_ is the panel's user, which differs under root.
    bool Root() const { return ::geteuid() == 0; }

    void GiveToUser(const fs::path& path) const
    {
        // A failed ASSERT here returns from this helper only; the caller carries on.
        ASSERT_EQ(::chown(path.c_str(), uid_, gid_), 0) << path;
    }

    // A folder of the panel's user.
    fs::path UsersFolder(const std::string& name) const
    {
        const fs::path folder = root_ / name;
        fs::create_directories(folder);
        if (Root())
            GiveToUser(folder);
        return folder;
    }

    // Starts the panel with `dataHome` as XDG_DATA_HOME, until its window is up.
    void StartPanel(const fs::path& dataHome)
    {
        std::vector<std::string> argv;
        // setpriv runs the panel as uid_ and gid_ with no supplementary groups, so none of root's
        // groups grants access.
        if (Root())
            argv = {"setpriv", "--reuid=" + std::to_string(uid_), "--regid=" + std::to_string(gid_),
                    "--clear-groups", "--"};
        argv.push_back((app_ / "Dialdeck").string());
        std::vector<std::string> env = Env();
        // HOME and the cache folder lie inside root_, so the panel writes nothing to the real
        // home.
        env.push_back("HOME=" + home_.string());
        env.push_back("XDG_CACHE_HOME=" + (home_ / ".cache").string());
        env.push_back("XDG_DATA_HOME=" + dataHome.string());
        // Earlier output is removed because the refusal test starts the panel several times and
        // reads only the latest run.
        fs::remove(Output());
        panel_ = Child::Start(argv, env, root_.string(), Output().string());
        // Ready here means a main window only; WaitReady's window lookup is not needed for these
        // tests.
        ASSERT_TRUE(WaitFor([&] { return panel_.Running() && MainWindow(panel_.Pid()) != 0; }, 15s))
            << "the panel did not come up";
    }

    fs::path Output() const { return root_ / "dialdeck.out"; }
    std::string OutputText() const
    {
        std::ifstream in(Output());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    void ClickNote()
    {
        // The Note button's position comes from the header movie and is relative to the client's
        // top-left.
        const QPoint note = HeaderButton(app_ / "Clk" / "Select", "Flvrs", "01Zentrik");
        ASSERT_FALSE(note.isNull()) << "no Note button in the header movie";
        const QPoint at = Geometry(MainWindow(panel_.Pid())).topLeft() + note;
        XRun(*desktop_, {"xdotool", "mousemove", std::to_string(at.x()), std::to_string(at.y()),
                         "sleep", "0.2", "click", "1"});
    }

    // A message box of the panel's on screen.
    bool BoxShown() const
    {
        // A box is recognised by its dialog window type among the panel's visible windows.
        RunResult r = XRun(*desktop_, {"xdotool", "search", "--all", "--onlyvisible", "--pid",
                                       std::to_string(panel_.Pid()), "--name", "."});
        std::istringstream in(r.out);
        unsigned long id;
        while (in >> id) {
            RunResult type =
                XRun(*desktop_, {"xprop", "-id", std::to_string(id), "_NET_WM_WINDOW_TYPE"});
            if (type.out.find("_NET_WM_WINDOW_TYPE_DIALOG") != std::string::npos)
                return true;
        }
        return false;
    }

    fs::path home_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    Child panel_;
};

TEST_F(HeaderNoteE2E, TheNoteLandsInTheUsersDataFolderWhenTheProgramFolderIsNotWritable)
{
    const fs::path data = UsersFolder("data");
    StartPanel(data);
    ClickNote();
    // The note's expected path under the user's data folder.
    const fs::path note = data / "Zentrik" / "Clk" / "Flvrs1";
    ASSERT_TRUE(WaitFor([&] { return fs::is_regular_file(note); }, 5s))
        << "no note in the user's data folder; the panel said:\n"
        << OutputText();
    EXPECT_EQ(zentrik::testing::ReadBytes(note), "Zentrik");
    // The user's own, and closed to others.
    for (const fs::path& path : {note, note.parent_path(), note.parent_path().parent_path()}) {
        SCOPED_TRACE(path.string());
        EXPECT_EQ(Stat(path).st_uid, uid_);
        EXPECT_EQ(Stat(path).st_mode & 077, 0u);
    }
    // The read-only program folder must not get the note.
    EXPECT_FALSE(fs::exists(app_ / "Clk" / "Flvrs1"));
    EXPECT_FALSE(BoxShown()) << OutputText();
}

TEST_F(HeaderNoteE2E, ADataFolderThatIsNotTheUsersOwnIsRefusedWithTheErrorBox)
{
    const fs::path elsewhere = UsersFolder("elsewhere");
    struct Case {
        const char* what;
        // plant builds the case's folders and returns the folder to pass as XDG_DATA_HOME.
        std::function<fs::path()> plant; // returns the data home
        std::string refused;             // the log's words: which folder and why
    };
    std::vector<Case> cases = {
        {"Zentrik is a link to a folder of the user's",
         [&] {
             const fs::path data = UsersFolder("data-link");
             fs::create_directory_symlink(elsewhere, data / "Zentrik");
             return data;
         },
         "data-link/Zentrik cannot be used: it is a symbolic link"},
        {"Zentrik/Clk is a link to a folder of the user's",
         [&] {
             const fs::path data = UsersFolder("data-clk-link");
             fs::create_directory(data / "Zentrik");
             ::chmod((data / "Zentrik").c_str(), 0700);
             if (Root())
                 GiveToUser(data / "Zentrik");
             fs::create_directory_symlink(elsewhere, data / "Zentrik" / "Clk");
             return data;
         },
         "data-clk-link/Zentrik/Clk cannot be used: it is a symbolic link"},
    };
    // These two cases need folders of another user, which only root can make; their folders are
    // never given to the user.
    if (Root()) {
        cases.push_back({"Zentrik belongs to another user and is open to all",
                         [&] {
                             const fs::path data = UsersFolder("data-theirs");
                             fs::create_directory(data / "Zentrik");
                             ::chmod((data / "Zentrik").c_str(), 0777);
                             return data;
                         },
                         "data-theirs/Zentrik cannot be used: it belongs to user 0"});
        cases.push_back({"the data home belongs to another user and is open to all",
                         [&] {
                             // data-shared is made by root and opened to all with the sticky bit,
                             // but not given to the user.
                             const fs::path data = root_ / "data-shared";
                             fs::create_directory(data);
                             ::chmod(data.c_str(), 01777);
                             return data;
                         },
                         "data-shared cannot be used: it belongs to user 0"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path data = c.plant();
        StartPanel(data);
        ClickNote();
        EXPECT_TRUE(WaitFor([&] { return BoxShown(); }, 5s)) << "no error box";
        EXPECT_NE(OutputText().find(c.refused), std::string::npos) << OutputText();
        // elsewhere staying empty shows nothing was written through a link.
        EXPECT_TRUE(fs::is_empty(elsewhere));
        EXPECT_FALSE(fs::exists(data / "Zentrik" / "Clk" / "Flvrs1"));
        EXPECT_FALSE(fs::exists(app_ / "Clk" / "Flvrs1"));
        // The panel is released before the next case starts another.
        panel_ = Child();
    }
    // Without root the link cases still ran, but the test is reported as skipped because the
    // other-user cases did not.
    if (!Root())
        GTEST_SKIP() << "a folder of another user needs root to make";
}

} // namespace
} // namespace zentrik::testing
