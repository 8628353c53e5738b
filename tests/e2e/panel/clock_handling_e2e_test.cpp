// The panel driving a real clock: the track bar's opacity on the face, the position/size frame,
// the date box, Close, Restart from the header movie with another skin, Uninstall with and
// without the uninstaller, and the panel's own buttons pressed by another program.
#include "vantor_fixture.h"

#include "panel/core/panel_state.h"
#include "panel/layout/panel_controls.h"
#include "panel/layout/panel_layout.h"
#include "panel/widgets/track_bar.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>

#include <fstream>
#include <utility>

namespace zentrik::testing {
namespace {

namespace fs = std::filesystem;

const std::string kPanelClass = "TWinT1";

std::uint32_t Alpha(unsigned a)
{
    return a * 0x01010101u; // a/255 of 0xffffffff
}

// Where the panel's controls lie in its client area, from its own layout built here as the
// panel builds it (same style, same font).
struct Places {
    QPoint posSizeTab;
    QPoint trackBar;
    QPoint showDate;
    QPoint showSec;
};

Places PanelPlaces()
{
    QWidget form;
    QFont font = QApplication::font();
    font.setPixelSize(12);
    form.setFont(font);
    form.setFixedSize(panel::kClientWidth, panel::kClientHeight);
    panel::TWinT1Controls ui;
    panel::BuildLayout(&form, ui);
    form.show();
    QApplication::processEvents();
    Places places;
    QTabBar* bar = ui.PageC1->tabBar();
    places.posSizeTab = bar->mapTo(&form, bar->tabRect(2).center());
    ui.PageC1->setCurrentIndex(2);
    QApplication::processEvents();
    places.trackBar =
        ui.TrackBar1->mapTo(&form, QPoint(ui.TrackBar1->width() - 8, ui.TrackBar1->height() / 2));
    places.showDate = ui.ShowDate->mapTo(&form, QPoint(8, ui.ShowDate->height() / 2));
    places.showSec = ui.ShowSec->mapTo(&form, QPoint(8, ui.ShowSec->height() / 2));
    return places;
}

// The centre of the first shape of the header movie's element that sends `command`
// (with `arg`, when given).
QPoint HeaderButton(const fs::path& movie, const std::string& command, const std::string& arg = {})
{
    QFile file(QString::fromStdString(movie.string()));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    QString pattern =
        "zm:command=\"" + QRegularExpression::escape(QString::fromStdString(command)) + "\"";
    if (!arg.empty())
        pattern += "\\s+zm:arg=\"" + QRegularExpression::escape(QString::fromStdString(arg)) + "\"";
    pattern += ">\\s*<rect[^>]*\\bx=\"([\\d.]+)\"\\s+y=\"([\\d.]+)\"\\s+width=\"([\\d.]+)\"\\s+"
               "height=\"([\\d.]+)\"";
    const QRegularExpressionMatch m = QRegularExpression(pattern).match(text);
    if (!m.hasMatch())
        return {};
    return QPoint(int(m.captured(1).toDouble() + m.captured(3).toDouble() / 2),
                  int(m.captured(2).toDouble() + m.captured(4).toDouble() / 2));
}

int Distance(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green())
           + std::abs(a.blue() - b.blue());
}

class PanelHandlingE2E : public VantorE2E {
protected:
    void SetUp() override
    {
        VantorE2E::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const fs::path staged = fs::path(ZENTRIK_APP_DIR) / "Dialdeck";
        if (!fs::exists(staged))
            GTEST_SKIP() << "the panel is not built yet";
        // The real panel instead of the clock's stand-in; a copy, so its program folder is ours.
        fs::remove(app_ / "Dialdeck");
        fs::copy_file(staged, app_ / "Dialdeck");
    }

    void TearDown() override
    {
        // A clock the panel started is no child of ours.
        Msg({"kill", kFormClass, kCaption});
        panel_ = Child();
        VantorE2E::TearDown();
    }

    std::vector<std::string> Env() const
    {
        const char* path = std::getenv("PATH");
        return {desktop_->DisplayEnv(),
                "XDG_CONFIG_HOME=" + config_.string(),
                "XDG_RUNTIME_DIR=" + runtime_.string(),
                "PATH=" + bin_.string() + ":" + (path ? path : "/usr/bin:/bin"),
                "QT_QPA_PLATFORM=xcb",
                "LC_ALL=C",
                "LANG=C"};
    }

    // Starts the panel and waits until it is published and shown.
    void StartPanel()
    {
        panel_ = Child::Start({(app_ / "Dialdeck").string()}, Env(), root_.string(),
                              (root_ / "dialdeck.out").string());
        ASSERT_TRUE(WaitFor(
            [&] {
                return panel_.Running() && Msg({"pid", kPanelClass, "-"}).exitCode == 0
                       && PanelWindow() != 0;
            },
            15s))
            << "the panel did not come up";
        // Its first activation (header movie, track bar) has run once the title clock ticks.
        ASSERT_TRUE(WaitFor([&] { return Listed("TApplication \"Zentrik CONTROL\""); }, 5s));
    }

    // The panel's main window: mapped, client area of the form's size.
    unsigned long PanelWindow() const
    {
        for (unsigned long id : WindowsNamed(panel_.Pid(), ".*")) {
            RunResult info = XRun(*desktop_, {"xwininfo", "-id", std::to_string(id)});
            if (info.out.find("IsViewable") != std::string::npos && !IsDialog(id)
                && Geometry(id).size() == QSize(panel::kClientWidth, panel::kClientHeight))
                return id;
        }
        return 0;
    }

    // A dialog of the panel's (a message box) on screen; 0 if none.
    unsigned long PanelBox() const
    {
        for (unsigned long id : WindowsNamed(panel_.Pid(), ".*")) {
            RunResult info = XRun(*desktop_, {"xwininfo", "-id", std::to_string(id)});
            if (info.out.find("IsViewable") != std::string::npos && IsDialog(id))
                return id;
        }
        return 0;
    }

    // Clicks the panel's client point `at` with the real pointer.
    void ClickPanel(QPoint at, const char* button = "1")
    {
        const QPoint origin = Geometry(PanelWindow()).topLeft();
        XRun(*desktop_, {"xdotool", "mousemove", std::to_string(origin.x() + at.x()),
                         std::to_string(origin.y() + at.y()), "sleep", "0.2", "click", button});
    }

    bool Listed(const std::string& text) const
    {
        return Msg({"list"}).out.find(text) != std::string::npos;
    }
    RunResult PanelPress(const std::string& caption, bool wait = true) const
    {
        return Msg({wait ? "press" : "post-press", kPanelClass, "-", "TButton", caption});
    }

    unsigned Opacity(pid_t clock) const
    {
        auto v = CardinalProperty(*desktop_, FaceWindow(clock), "_NET_WM_WINDOW_OPACITY");
        return v.empty() ? 0xffffffffu : v[0];
    }

    // The clock's process id as its command form says; 0 when there is none.
    pid_t ClockPid() const
    {
        RunResult r = Msg({"pid", kFormClass, kCaption});
        return r.exitCode == 0 ? pid_t(std::stoi(r.out)) : 0;
    }

    // A process that has ended (a zombie its parent has not reaped yet counts) or never was.
    static bool Ended(pid_t pid)
    {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string stat;
        std::getline(in, stat);
        const auto close = stat.rfind(") ");
        return close == std::string::npos || stat.compare(close + 2, 1, "Z") == 0;
    }

    bool ClockAtom() const
    {
        std::ifstream in(runtime_ / "zentrik" / "atoms");
        const std::string table((std::istreambuf_iterator<char>(in)), {});
        return QString::fromStdString(table).contains("Vantor=Ksn12", Qt::CaseInsensitive);
    }

    // The mean colour of the face on screen.
    QColor FaceColour(pid_t clock)
    {
        const QRect face = Geometry(FaceWindow(clock));
        const QImage shot = desktop_->Screenshot().copy(face);
        double r = 0, g = 0, b = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                r += c.red();
                g += c.green();
                b += c.blue();
            }
        const double n = std::max(1, shot.width() * shot.height());
        return QColor(int(r / n), int(g / n), int(b / n));
    }
    // The face's colour once it has painted: off the desktop's background and the same in two
    // looks in a row (the hands move a little between them).
    QColor PaintedFaceColour(pid_t clock)
    {
        const QColor background = QColor::fromRgb(XDesktop::kBackground);
        QColor last, now;
        WaitFor(
            [&] {
                last = std::exchange(now, FaceColour(clock));
                return last.isValid() && Distance(now, background) > 10 && Distance(now, last) < 8;
            },
            10s);
        return now;
    }

    Child panel_;
};

TEST_F(PanelHandlingE2E, TheTrackBarSetsTheFacesOpacity)
{
    Child clock = StartVantor();
    StartPanel();
    const Places places = PanelPlaces();
    ClickPanel(places.posSizeTab);
    // A click on the bar's right end moves it up; End takes it to the top, Home to the bottom.
    // The clock starts at its own 155; the panel's stored 120 leaves the bar where it stands
    // and sends nothing.
    ASSERT_EQ(Opacity(clock.Pid()), Alpha(155));
    ClickPanel(places.trackBar);
    auto movedUp = [&] {
        for (unsigned position = 13; position <= 25; ++position)
            if (Opacity(clock.Pid()) == Alpha(10 * position + 5))
                return true;
        return false;
    };
    EXPECT_TRUE(WaitFor(movedUp, 5s)) << std::hex << Opacity(clock.Pid());
    XRun(*desktop_, {"xdotool", "key", "End"});
    EXPECT_TRUE(WaitFor([&] { return Opacity(clock.Pid()) == Alpha(255); }, 5s))
        << std::hex << Opacity(clock.Pid());
    EXPECT_TRUE(Listed("TEdit \"255\""));
    XRun(*desktop_, {"xdotool", "key", "Home"});
    EXPECT_TRUE(WaitFor([&] { return Opacity(clock.Pid()) == Alpha(5); }, 5s))
        << std::hex << Opacity(clock.Pid());
}

TEST_F(PanelHandlingE2E, SetPosSizeFramesTheFaceAndEndPosSizeTakesTheFrameAway)
{
    WriteIni("[Position]\r\nCX=400\r\nCY=300\r\nCW=116\r\nCH=116\r\n");
    Child clock = StartVantor();
    StartPanel();
    auto extents = [&] {
        return CardinalProperty(*desktop_, FaceWindow(clock.Pid()), "_NET_FRAME_EXTENTS");
    };

    // Pressed by another program, the panel's buttons do what a click does.
    ASSERT_EQ(PanelPress("Set Pos/Size").exitCode, 0);
    ASSERT_TRUE(WaitFor(
        [&] {
            auto e = extents();
            return e.size() == 4 && e[2] > 0;
        },
        5s))
        << "no frame in position/size mode";
    EXPECT_EQ(Geometry(FaceWindow(clock.Pid())).size(), QSize(116, 116));

    ASSERT_EQ(PanelPress("End Pos/Size").exitCode, 0);
    QRect back;
    EXPECT_TRUE(WaitFor(
        [&] {
            auto e = extents();
            back = Geometry(FaceWindow(clock.Pid()));
            return (e.empty() || e[2] == 0) && back.size() == QSize(116, 116);
        },
        5s))
        << back.width() << "x" << back.height();
}

TEST_F(PanelHandlingE2E, ShowDateTogglesTheClocksDateBox)
{
    Child clock = StartVantor();
    StartPanel();
    const std::string clockDate = "    TCheckBox \"Date\" ";
    const bool before = Listed(clockDate + "checked");
    ASSERT_TRUE(before || Listed(clockDate + "unchecked")) << Msg({"list"}).out;
    const std::string panelDate = "    TCheckBox \"Show Date  (just a second)\" checked";
    const bool panelBefore = Listed(panelDate);
    const Places places = PanelPlaces();
    ClickPanel(places.posSizeTab);
    ClickPanel(places.showDate);
    EXPECT_TRUE(WaitFor([&] { return Listed(clockDate + (before ? "unchecked" : "checked")); }, 5s))
        << Msg({"list"}).out;
    const bool panelBox = Listed(panelDate);
    EXPECT_NE(panelBox, panelBefore) << "the panel's own box did not toggle";
    // A right click toggles the clock's box again, not the panel's.
    ClickPanel(places.showDate, "3");
    EXPECT_TRUE(WaitFor([&] { return Listed(clockDate + (before ? "checked" : "unchecked")); }, 5s))
        << Msg({"list"}).out;
    EXPECT_EQ(Listed(panelDate), panelBox);
}

// With a skin that has no date the panel greys its ShowDate box: a click on it changes
// nothing, neither there nor on the clock.
TEST_F(PanelHandlingE2E, AGreyedShowDateLeavesTheClocksDateAlone)
{
    WriteIni("[Main]\r\nQQQ=0\r\n");
    Child clock = StartVantor();
    StartPanel();
    const std::string clockDate = "    TCheckBox \"Date\" ";
    const bool before = Listed(clockDate + "checked");
    ASSERT_TRUE(before || Listed(clockDate + "unchecked")) << Msg({"list"}).out;
    const std::string clockSec = "    TCheckBox \"ShowTheSeconds/ LongTimeFormat\" ";
    const bool secBefore = Listed(clockSec + "checked");
    const Places places = PanelPlaces();
    ClickPanel(places.posSizeTab);
    ClickPanel(places.showDate);
    // The seconds box still acts: once the clock has its click, it has had the ones before.
    ClickPanel(places.showSec);
    ASSERT_TRUE(
        WaitFor([&] { return Listed(clockSec + (secBefore ? "unchecked" : "checked")); }, 5s))
        << Msg({"list"}).out;
    EXPECT_TRUE(Listed(clockDate + (before ? "checked" : "unchecked"))) << Msg({"list"}).out;
}

TEST_F(PanelHandlingE2E, CloseEndsTheClockWhichStoresItsPosition)
{
    Child clock = StartVantor();
    ASSERT_TRUE(ClockAtom());
    ASSERT_FALSE(fs::exists(IniPath()));
    StartPanel();
    ASSERT_EQ(PanelPress("Close    \nClock   ").exitCode, 0);
    std::optional<int> code = clock.Wait(10s);
    ASSERT_TRUE(code.has_value()) << "the clock still runs";
    EXPECT_EQ(*code, 0) << "it closed itself rather than being ended";
    EXPECT_FALSE(ClockAtom());
    // Written by the clock as it closed; the panel's Close stores nothing.
    EXPECT_EQ(IniValue("Position", "CX"), std::to_string(XDesktop::kWidth - 230));
    EXPECT_EQ(IniValue("Position", "CY"), "0");
    EXPECT_EQ(IniValue("Main", "Clk"), "");
    EXPECT_EQ(ClockPid(), 0);
    EXPECT_TRUE(panel_.Running());
}

TEST_F(PanelHandlingE2E, HeaderButtonsChooseASkinAndRestartTheClockWithIt)
{
    WriteIni("[Position]\r\nCX=400\r\nCY=300\r\nCW=116\r\nCH=116\r\n");
    Child clock = StartVantor();
    const QColor classic = FaceColour(clock.Pid());
    StartPanel();
    const fs::path movie = app_ / "Clk" / "Select";
    const QPoint skin = HeaderButton(movie, "FldirT", "Clock3.ksn");
    const QPoint restart = HeaderButton(movie, "Flrest");
    ASSERT_FALSE(skin.isNull());
    ASSERT_FALSE(restart.isNull());

    ClickPanel(skin);
    ClickPanel(restart);
    std::optional<int> code = clock.Wait(10s);
    ASSERT_TRUE(code.has_value()) << "the old clock still runs";
    EXPECT_EQ(IniValue("Main", "Clk"), (app_ / "Clk" / "Clock3.ksn").string());
    pid_t fresh = 0;
    ASSERT_TRUE(WaitFor(
        [&] {
            fresh = ClockPid();
            return fresh != 0 && FaceWindow(fresh) != 0 && Geometry(FaceWindow(fresh)).width() > 1;
        },
        15s))
        << "no new clock";
    EXPECT_NE(fresh, clock.Pid());
    const QColor shown = PaintedFaceColour(fresh);

    // What the chosen skin looks like when a clock starts on it.
    Msg({"close", kFormClass, kCaption});
    // Gone as a whole: its window, its atom and its process, so the next start is the only one.
    ASSERT_TRUE(WaitFor([&] { return ClockPid() == 0 && !ClockAtom() && Ended(fresh); }, 10s));
    Child direct = StartVantor();
    const QColor lcd = PaintedFaceColour(direct.Pid());
    EXPECT_LT(Distance(shown, lcd), 30)
        << shown.name().toStdString() << " " << lcd.name().toStdString();
    EXPECT_GT(Distance(shown, classic), 60)
        << shown.name().toStdString() << " " << classic.name().toStdString();
}

TEST_F(PanelHandlingE2E, UninstallStartsTheUninstallerAndClosesThePanel)
{
    Child clock = StartVantor();
    fs::create_directories(app_ / "Uninstall");
    for (const char* name : {"unins000", "unins001"}) {
        std::ofstream(app_ / "Uninstall" / name)
            << "#!/bin/sh\nprintf '%s|%s|%s\\n' \"$(basename \"$0\")\" \"$(pwd)\" \"$*\" >> '"
            << log_.string() << "'\n";
        fs::permissions(app_ / "Uninstall" / name, fs::perms::owner_all);
    }
    StartPanel();
    ASSERT_EQ(PanelPress("Uninstall\n  Clock  ", false).exitCode, 0);
    unsigned long box = 0;
    ASSERT_TRUE(WaitFor([&] { return (box = PanelBox()) != 0; }, 10s)) << "no question";
    XRun(*desktop_, {"xdotool", "windowactivate", "--sync", std::to_string(box), "key", "y"});
    ASSERT_TRUE(WaitForLogLines(1, 10s)) << "the uninstaller did not start";
    EXPECT_EQ(Log()[0].substr(0, 9), "unins000|");
    EXPECT_TRUE(panel_.Wait(10s).has_value()) << "the panel is still open";
    EXPECT_TRUE(clock.Wait(5s).has_value()) << "the clock still runs";
    EXPECT_TRUE(ClockAtom()) << "the clock's atom stays";
    EXPECT_EQ(Log().size(), 1u);
}

TEST_F(PanelHandlingE2E, UninstallWithoutTheUninstallerSaysSoAndKeepsThePanel)
{
    fs::create_directories(app_ / "Uninstall");
    std::ofstream(app_ / "Uninstall" / "unins001")
        << "#!/bin/sh\nprintf '%s|%s|%s\\n' \"$(basename \"$0\")\" \"$(pwd)\" \"$*\" >> '"
        << log_.string() << "'\n";
    fs::permissions(app_ / "Uninstall" / "unins001", fs::perms::owner_all);
    StartPanel();
    ASSERT_EQ(PanelPress("Uninstall\n  Clock  ", false).exitCode, 0);
    unsigned long box = 0;
    ASSERT_TRUE(WaitFor([&] { return (box = PanelBox()) != 0; }, 10s)) << "no question";
    XRun(*desktop_, {"xdotool", "windowactivate", "--sync", std::to_string(box), "key", "y"});
    // The message, then unins001 once it is closed.
    unsigned long message = 0;
    ASSERT_TRUE(WaitFor([&] { return (message = PanelBox()) != 0 && message != box; }, 10s))
        << "no message";
    EXPECT_FALSE(WaitForLogLines(1, 500ms)) << "started before the message was closed";
    XRun(*desktop_,
         {"xdotool", "windowactivate", "--sync", std::to_string(message), "key", "Return"});
    ASSERT_TRUE(WaitForLogLines(1, 10s)) << "unins001 did not start";
    EXPECT_EQ(Log()[0].substr(0, 9), "unins001|");
    // That the panel stays and starts nothing more takes a bounded wait, from unins001's start.
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(panel_.Running());
    EXPECT_EQ(Log().size(), 1u);
}

} // namespace
} // namespace zentrik::testing
