// The panel and a note as a screen reader meets them: the staged Dialdeck and a Notelet note on
// a private desktop with a private session bus and the accessibility bus, their accessible trees
// read over AT-SPI by walk_tree.py (pyatspi), the header's buttons pressed through it.
#include "dialdeck_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

namespace zentrik::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The walker needs the system's Python, where the distribution puts pyatspi.
std::string Python()
{
    return fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

const std::string kWalker = std::string(A11Y_WALKER);
const char* kBusLauncher = "/usr/libexec/at-spi-bus-launcher";
constexpr int kNoPyatspi = 4;

struct Node {
    std::string path, role, name, text;
    bool focusable = false;
    bool showing = false;
    std::vector<std::string> actions;
    QRect extents;
};

class AccessibilityE2E : public DialdeckE2E {
protected:
    void SetUp() override
    {
        if (zentrik::testing::Run({Python(), kWalker, "check"}).exitCode == kNoPyatspi)
            GTEST_SKIP() << "pyatspi is not installed (python3-pyatspi): the accessible tree "
                            "cannot be read";
        DialdeckE2E::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        ASSERT_TRUE(fs::exists(kBusLauncher)) << kBusLauncher << " is missing (at-spi2-core)";
        const fs::path socket = root_ / "session-bus";
        busAddress_ = "unix:path=" + socket.string();
        bus_ = Child::Start(
            {"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + busAddress_});
        ASSERT_TRUE(WaitFor([&] { return fs::exists(socket); }, 10s)) << "no session bus";
        launcher_ = Child::Start({kBusLauncher, "--launch-immediately"}, BusEnv());
        WriteIni("[vars]\nVVddd=Dentist at 9:30\n");
    }

    void TearDown() override
    {
        // The programs first, then the accessibility bus, then the session bus it watches.
        note_.Stop();
        panel_.Stop();
        launcher_.Stop();
        bus_.Stop();
        DialdeckE2E::TearDown();
    }

    std::vector<std::string> BusEnv() const
    {
        std::vector<std::string> env = Env();
        env.push_back("DBUS_SESSION_BUS_ADDRESS=" + busAddress_);
        env.push_back("QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1");
        env.push_back("QT_ACCESSIBILITY=1");
        return env;
    }

    void StartPanelAndNote()
    {
        panel_ = Child::Start({(app_ / "Dialdeck").string()}, BusEnv(), root_.string(),
                              (root_ / "dialdeck.out").string());
        ASSERT_TRUE(WaitReady(panel_)) << "the panel did not come up";
        note_ = Child::Start({(StagedApp() / "Notelet").string(), "-d"}, BusEnv(), root_.string(),
                             (root_ / "notelet.out").string());
    }

    // Every node of each program's tree, in tree order.
    std::map<std::string, std::vector<Node>> Walk(const std::vector<std::string>& apps)
    {
        std::vector<std::string> argv{Python(), kWalker, "dump"};
        argv.insert(argv.end(), apps.begin(), apps.end());
        const RunResult r = zentrik::testing::Run(argv, BusEnv(), 120s);
        EXPECT_EQ(r.exitCode, 0) << "the walk failed; see " << root_;
        std::map<std::string, std::vector<Node>> trees;
        const QJsonObject all = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
        for (auto app = all.begin(); app != all.end(); ++app) {
            for (const QJsonValue& v : app.value().toArray()) {
                const QJsonObject o = v.toObject();
                Node n;
                n.path = o["path"].toString().toStdString();
                n.role = o["role"].toString().toStdString();
                n.name = o["name"].toString().toStdString();
                n.text = o["text"].toString().toStdString();
                n.focusable = o["focusable"].toBool();
                n.showing = o["showing"].toBool();
                for (const QJsonValue& a : o["actions"].toArray())
                    n.actions.push_back(a.toString().toStdString());
                const QJsonArray e = o["extents"].toArray();
                if (e.size() == 4)
                    n.extents = QRect(e[0].toInt(), e[1].toInt(), e[2].toInt(), e[3].toInt());
                trees[app.key().toStdString()].push_back(std::move(n));
            }
        }
        return trees;
    }

    static const Node* Find(const std::vector<Node>& tree, const std::string& role,
                            const std::string& name)
    {
        for (const Node& n : tree)
            if (n.role == role && n.name == name)
                return &n;
        return nullptr;
    }

    std::string busAddress_;
    Child bus_, launcher_, panel_, note_;
};

// Every control that takes the focus, on the page shown or on a hidden one, tells a screen
// reader what it is, in one line; the names are the ones the user knows the controls by, and
// "Alarm 1" is the top row.
TEST_F(AccessibilityE2E, EveryFocusableControlIsNamedForWhatItIs)
{
    ASSERT_NO_FATAL_FAILURE(StartPanelAndNote());
    auto trees = Walk({"Dialdeck", "Notelet"});
    ASSERT_EQ(trees.size(), 2u);

    std::ostringstream unnamed, badlyNamed;
    for (const auto& [app, tree] : trees) {
        for (const Node& n : tree) {
            if (!n.focusable)
                continue;
            const std::string where = n.path + (n.showing ? "" : " (hidden)") + "\n";
            if (n.name.empty())
                unnamed << "  " << where;
            else if (n.name.find('\n') != std::string::npos || n.name.front() == ' '
                     || n.name.back() == ' ')
                badlyNamed << "  '" << n.name << "' at " << where;
        }
    }
    EXPECT_TRUE(unnamed.str().empty()) << "focusable controls without a name:\n" << unnamed.str();
    EXPECT_TRUE(badlyNamed.str().empty()) << "names with line breaks or padding:\n"
                                          << badlyNamed.str();

    struct Expected {
        const char* app;
        const char* role;
        const char* name;
    };
    const Expected expected[] = {
        {"Dialdeck", "check box", "Alarm 1 on"},
        {"Dialdeck", "spin button", "Alarm 1 time"},
        {"Dialdeck", "check box", "Alarm 1 has a date"},
        {"Dialdeck", "spin button", "Alarm 1 date"},
        {"Dialdeck", "text", "Alarm 1 message"},
        {"Dialdeck", "push button", "Choose a file for alarm 1"},
        {"Dialdeck", "text", "Alarm 1 file"},
        {"Dialdeck", "check box", "Alarm 1 beep"},
        {"Dialdeck", "check box", "Alarm 4 on"},
        {"Dialdeck", "text", "Skin file"},
        {"Dialdeck", "push button", "Choose a skin"},
        {"Dialdeck", "slider", "Opacity"},
        {"Dialdeck", "text", "Opacity value"},
        {"Dialdeck", "push button", "Close Clock"},
        {"Dialdeck", "push button", "Uninstall Clock"},
        {"Dialdeck", "check box", "Auto run at Windows startup"},
        {"Dialdeck", "text", "Value Sobj"},
        {"Dialdeck", "text", "Value HSend3"},
        {"Dialdeck", "spin button", "EDelay"},
        {"Dialdeck", "push button", "Send Add Variable"},
        // The header's buttons are drawn by its movie, and named by it.
        {"Dialdeck", "push button", "Classic skin"},
        {"Dialdeck", "push button", "Apply"},
        {"Dialdeck", "push button", "Write the note"},
        {"Dialdeck", "push button", "Fill the header"},
        {"Notelet", "push button", "Dismiss"},
        {"Notelet", "push button", "Snooze 10 min"},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(std::string(e.app) + ": " + e.role + " '" + e.name + "'");
        const Node* n = Find(trees[e.app], e.role, e.name);
        ASSERT_NE(n, nullptr);
        if (std::string(e.role) == "push button")
            EXPECT_NE(std::find(n->actions.begin(), n->actions.end(), "Press"), n->actions.end())
                << "no press action";
    }

    int lastTop = -1;
    for (int row = 1; row <= 4; ++row) {
        const Node* on =
            Find(trees["Dialdeck"], "check box", "Alarm " + std::to_string(row) + " on");
        ASSERT_NE(on, nullptr);
        EXPECT_GT(on->extents.top(), lastTop) << "Alarm " << row << " is not below the one before";
        lastTop = on->extents.top();
    }
    // A movie button lies where the movie draws it: the header's top right, on the screen.
    const Node* fill = Find(trees["Dialdeck"], "push button", "Fill the header");
    const Node* classic = Find(trees["Dialdeck"], "push button", "Classic skin");
    ASSERT_TRUE(fill && classic);
    EXPECT_GT(fill->extents.left(), classic->extents.right());
    EXPECT_GT(fill->extents.top(), classic->extents.top());
    EXPECT_GT(fill->extents.width(), 20);
}

// Pressing a header button through assistive technology does what a click on it does: the skin
// button puts its skin into the skin line.
TEST_F(AccessibilityE2E, PressingAHeaderButtonDoesWhatAClickDoes)
{
    ASSERT_NO_FATAL_FAILURE(StartPanelAndNote());
    const auto skinLine = [&] {
        const auto trees = Walk({"Dialdeck"});
        const Node* skin = Find(trees.at("Dialdeck"), "text", "Skin file");
        return skin != nullptr ? skin->text : std::string("(no skin line)");
    };
    ASSERT_EQ(skinLine(), (app_ / "Clk" / "Clock1.ksn").string());
    ASSERT_EQ(zentrik::testing::Run(
                  {Python(), kWalker, "press", "Dialdeck", "push button", "Regulator skin"},
                  BusEnv(), 60s)
                  .exitCode,
              0);
    EXPECT_TRUE(WaitFor([&] { return skinLine() != (app_ / "Clk" / "Clock1.ksn").string(); }, 10s));
    EXPECT_EQ(skinLine(), (app_ / "Clk" / "Clock5.ksn").string());
}

} // namespace
} // namespace zentrik::testing
