// OK and Apply: the order of their steps (store, clock, autorun entry, chime), the two boxes
// when no clock runs, a store that fails, and the autorun entry they keep.
#include "panel_fixture.h"

#include "movie/qt/movie_widget.h"
#include "panel/layout/panel_layout.h"
#include "panel/pages/apply.h"
#include "platform_helper.h"
#include "settings/autorun_entry.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace zentrik::panel::testing {
namespace {

namespace fs = std::filesystem;
using zentrik::settings::WriteAutorunEntry;

// What the settings file and the autorun entry held at one moment.
struct Snapshot {
    // The step's label as Steps() lists it: "box " with the box's text, or "post " or "send " with
    // the pressed control's caption.
    std::string what;
    // Read only while the settings path is a regular file, so it stays empty where a test has put
    // a folder in its place.
    std::optional<std::string> checkVddd; // a key of the full store
    // Whether the autorun entry file existed when the step was taken.
    bool entry = false;
};

// Swaps the fixture's boxes and clock remote for ones that take a Snapshot at each box and each
// button press, so a test can see what was already stored and whether the entry existed at every
// step.
class ApplyTest : public PanelTest {
protected:
    // The boxes and the clock, each with what the files held when it came.
    class SnapshotDialogs final : public Dialogs {
    public:
        explicit SnapshotDialogs(ApplyTest& test) : test_(test) {}
        // Title and icon are dropped, so these tests check box texts and their order but not
        // icons.
        void Message(const std::string& text, const std::string&, BoxIcon) override
        {
            test_.snapshots.push_back(test_.Take("box " + text));
        }
        // Every question is answered no, and none is recorded.
        bool Confirm(const std::string&, const std::string&) override { return false; }

    private:
        ApplyTest& test_;
    };
    class SnapshotRemote final : public ClockRemote {
    public:
        explicit SnapshotRemote(ApplyTest& test) : test_(test) {}
        bool ClockRunning() override { return running; }
        bool HasControl(const Control&) override { return running; }
        // Recorded before the result is returned, so a press appears in Steps() even when no clock
        // runs: the no-clock tests expect "send ld12258" after the box.
        bool PostedPress(const Control& c) override
        {
            test_.snapshots.push_back(test_.Take("post " + std::string(c.Caption)));
            return running;
        }
        bool SentPress(const Control& c) override
        {
            test_.snapshots.push_back(test_.Take("send " + std::string(c.Caption)));
            return running;
        }
        bool SetText(const Control&, std::string_view) override { return running; }
        bool Close() override { return running; }
        bool KillByWindow(std::string_view, std::string_view) override { return false; }
        // False until a test sets it; ClockRunning, HasControl and each press answer with it.
        bool running = false;

    private:
        ApplyTest& test_;
    };

    // Runs after the fixture's constructor, so app_ now names a folder with a blank in it, and the
    // Clk folder is created inside.
    ApplyTest()
    {
        // A program folder with a blank in its name, as users have them.
        app_ = root_ / "program folder";
        fs::create_directories(app_ / "Clk");
    }

    // An empty ini writes nothing and leaves any settings file as it stands.
    TWinT1& Make(const std::string& ini = {})
    {
        if (!ini.empty())
            WriteIni(ini);
        // The snapshot stand-ins in place of the fixture's.
        PanelServices s = Services();
        s.Remote = &remote_;
        s.Dialogs = &dialogs_;
        // Assigning form_ destroys any form an earlier Make built.
        form_ = std::make_unique<TWinT1>(s);
        form_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
        // Cleared after the form is up, so Tones() and Pauses() hold only what the test's own
        // clicks cause.
        timeline_.events.clear();
        return *form_;
    }

    // is_regular_file is false for a folder, so the read is never tried on the folder the
    // failing-store tests put there.
    Snapshot Take(std::string what) const
    {
        const std::optional<std::string> key =
            fs::is_regular_file(IniPath()) ? IniValue("vars", "CheckVddd") : std::nullopt;
        return {std::move(what), key, fs::exists(Entry())};
    }
    // Lies under root_/config, the folder config_ gives as XDG_CONFIG_HOME.
    fs::path Entry() const { return root_ / "config" / "autostart" / "Zentrik.desktop"; }
    std::vector<std::string> Steps() const
    {
        std::vector<std::string> out;
        for (const Snapshot& s : snapshots)
            out.push_back(s.what);
        return out;
    }
    // Returns the rest of the "Exec=" line: for "\nExec=\"/p f/Vantor\"\n", at is the index of
    // that '\n', the text starts 6 characters on, past "\nExec=", and ends before the next
    // newline; with no Exec line it returns "".
    std::string ExecLine() const
    {
        const std::string text = zentrik::testing::ReadBytes(Entry());
        const auto at = text.find("\nExec=");
        return at == std::string::npos ? "" : text.substr(at + 6, text.find('\n', at + 1) - at - 6);
    }
    // A click through the window handle at a point in the form's coordinates.
    void Click(QPoint client)
    {
        QTest::mouseClick(form_->windowHandle(), Qt::LeftButton, {}, client);
    }

    std::vector<Snapshot> snapshots;
    // Declared before dialogs_ and remote_, so XDG_CONFIG_HOME is set before either exists and
    // before any form is built.
    zentrik::testing::ScopedEnv config_{"XDG_CONFIG_HOME", (root_ / "config").string()};
    SnapshotDialogs dialogs_{*this};
    SnapshotRemote remote_{*this};
};

// The tones that a successful OK or Apply leaves in the timeline, in the order Tones() returns
// them.
const std::vector<std::pair<unsigned, unsigned>> kShortChime{{2100, 50}, {2244, 50}, {3000, 70}};

TEST_F(ApplyTest, OkWithoutAClockSaysSoAfterTheStoreAndBeforeTheAutorunEntry)
{
    for (const bool autorun : {true, false}) {
        SCOPED_TRACE(autorun ? "Auto run ticked" : "Auto run clear");
        snapshots.clear();
        // The entry is written first for the clear case, so the snapshot can show it still there
        // when the box comes.
        if (!autorun)
            WriteAutorunEntry(Entry(), app_ / "Vantor");
        Make(std::string("[contrl]\nCheckWin=") + (autorun ? "1" : "0") + "\n");
        Click(layout::kOkPoint);

        // Even with no clock the box comes first and the clock's button press follows; OK's box
        // text puts its spaces differently from Apply's.
        ASSERT_EQ(Steps(), (std::vector<std::string>{
                               "box Clock is not started, \r Settings saved. ", "send ld12258"}));
        // The box snapshot proves the full store came before it.
        EXPECT_EQ(snapshots[0].checkVddd, "1") << "the settings are in the file before the box";
        EXPECT_EQ(snapshots[0].entry, !autorun) << "the entry is left as it was until after it";
        EXPECT_EQ(fs::exists(Entry()), autorun);
        EXPECT_EQ(timeline_.Tones(), kShortChime);
        // The first pause of OK differs from that of Apply in the next test.
        EXPECT_EQ(timeline_.Pauses(), (std::vector<unsigned>{90, 57, 57, 57}));
        EXPECT_FALSE(Ui().BBok->isEnabled());
        EXPECT_FALSE(Ui().FRW11->isEnabled());
        ASSERT_TRUE(Ui().TimerExit->isActive());
        // TimerExit closes the form, so the wait ends only once it has fired.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !Form().isVisible(); }, 1000))
            << "OK closes the panel 100 ms later";
    }
}

TEST_F(ApplyTest, ApplyWithoutAClockSaysSoInItsOwnWordsAndStaysUsable)
{
    for (const bool autorun : {true, false}) {
        SCOPED_TRACE(autorun ? "Auto run ticked" : "Auto run clear");
        snapshots.clear();
        if (!autorun)
            WriteAutorunEntry(Entry(), app_ / "Vantor");
        Make(std::string("[contrl]\nCheckWin=") + (autorun ? "1" : "0") + "\n");
        // Disabled here so the loop below can check that Apply enables it again.
        Ui().Button1->setEnabled(false); // as in the clock's position and size mode
        Click(layout::kApplyPoint);

        // Apply adds a posted Set TopScreen after the send.
        ASSERT_EQ(Steps(),
                  (std::vector<std::string>{"box Clock is not started,\r Settings saved.  ",
                                            "send ld12258", "post Set TopScreen"}));
        EXPECT_EQ(snapshots[0].checkVddd, "1");
        // Unlike OK, Apply has written or removed the entry before the box appears.
        EXPECT_EQ(snapshots[0].entry, autorun) << "Apply keeps the entry before it tells the clock";
        EXPECT_EQ(fs::exists(Entry()), autorun);
        EXPECT_EQ(timeline_.Tones(), kShortChime) << "End Pos/Size's chime";
        EXPECT_EQ(timeline_.Pauses(), (std::vector<unsigned>{120, 57, 57, 57}));
        for (QWidget* w :
             {static_cast<QWidget*>(Ui().PageC1), static_cast<QWidget*>(Ui().BBexit),
              static_cast<QWidget*>(Ui().BBVremya), static_cast<QWidget*>(Ui().BBprimenit),
              static_cast<QWidget*>(Ui().BBok), Ui().FRW11, static_cast<QWidget*>(Ui().Button1)})
            EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
        EXPECT_FALSE(Ui().TimerExit->isActive());
    }
}

TEST_F(ApplyTest, WithAClockTheReloadComesAfterTheWholeStore)
{
    // A running clock means no box, so the send comes first among the steps.
    remote_.running = true;
    Make("[vars]\nCheckVddd=0\n");
    Ui().Rows[0].Check->setChecked(true);
    Ui().Rows[0].Time->setTime(QTime(6, 45));
    Ui().Rows[0].Message->setText("Up");
    Ui().EH2->setText("to the header");
    Click(layout::kApplyPoint);

    ASSERT_EQ(Steps(), (std::vector<std::string>{"send ld12258", "post Set TopScreen"}));
    // When the send is recorded the file already holds the row's new switch, so the clock reloads
    // the whole set.
    EXPECT_EQ(snapshots[0].checkVddd, "1") << "the clock reads the new set";
    EXPECT_EQ(IniValue("vars", "TimeVddd"), "06:45");
    EXPECT_EQ(IniValue("vars", "VVddd"), "Up");
    movie::Player& header = Ui().SFlash1->player();
    // The header movie is told too, with Okk and with the header edit's text.
    EXPECT_EQ(header.GetVariable("Okk"), "true");
    EXPECT_EQ(header.GetVariable("HSend2"), "to the header");

    // OK with a clock records only the send: no box and no post.
    snapshots.clear();
    Click(layout::kOkPoint);
    EXPECT_EQ(Steps(), (std::vector<std::string>{"send ld12258"})) << "no box";
}

TEST_F(ApplyTest, WithBeepsOffNeitherSoundsButBothTakeTheirPauses)
{
    remote_.running = true;
    // BpClk=0 switches the beeps off; the pauses are taken all the same.
    Make("[contrl]\nBpClk=0\n");
    Click(layout::kApplyPoint);
    EXPECT_TRUE(timeline_.Tones().empty());
    EXPECT_EQ(timeline_.Pauses(), (std::vector<unsigned>{120, 57, 57, 57}));
    // Cleared so OK's tones and pauses are counted apart from Apply's.
    timeline_.events.clear();
    Click(layout::kOkPoint);
    EXPECT_TRUE(timeline_.Tones().empty());
    EXPECT_EQ(timeline_.Pauses(), (std::vector<unsigned>{90, 57, 57, 57}));
}

TEST_F(ApplyTest, AStoreThatFailsSkipsTheRestAndLeavesThePanelUsable)
{
    remote_.running = true;
    WriteAutorunEntry(Entry(), app_ / "Vantor");
    const std::string before = zentrik::testing::ReadBytes(Entry());
    for (const QPoint button : {layout::kApplyPoint, layout::kOkPoint}) {
        snapshots.clear();
        // Clears what an earlier run left at that path before Make writes the settings file.
        fs::remove_all(IniPath());
        Make("[contrl]\nCheckWin=0\n");
        // A folder where the file belongs: no write can replace it, whoever runs the test.
        fs::remove(IniPath());
        fs::create_directories(IniPath());
        Click(button);

        // The store's error box is the only step: no send, no post, no entry write.
        ASSERT_EQ(snapshots.size(), 1u);
        EXPECT_EQ(snapshots[0].what, "box Unable to write to " + IniPath().string());
        EXPECT_EQ(zentrik::testing::ReadBytes(Entry()), before) << "the entry is not touched";
        EXPECT_TRUE(timeline_.Tones().empty());
        EXPECT_TRUE(Ui().BBok->isEnabled());
        EXPECT_TRUE(Ui().FRW11->isEnabled());
        EXPECT_FALSE(Ui().TimerExit->isActive()) << "OK does not close over a failed store";
        // Removes the folder so the next button's Make can write the file again.
        fs::remove_all(IniPath());
    }
}

TEST_F(ApplyTest, UntickingAutoRunRemovesTheEntryTickingMakesItAnew)
{
    remote_.running = true;
    Make("[contrl]\nCheckWin=1\n");
    Click(layout::kApplyPoint);
    ASSERT_TRUE(fs::exists(Entry()));
    EXPECT_EQ(ExecLine(), "\"" + (app_ / "Vantor").string() + "\"")
        << "the clock, not the panel, from the program folder, quoted for the blank in it";

    // Unticked through a real click, as a user does it.
    QTest::mouseClick(Ui().CheckWin, Qt::LeftButton);
    ASSERT_FALSE(Ui().CheckWin->isChecked());
    Click(layout::kApplyPoint);
    EXPECT_FALSE(fs::exists(Entry()));
    // A second Apply with the box clear finds no entry to remove and still stores.
    Click(layout::kApplyPoint);
    EXPECT_FALSE(fs::exists(Entry())) << "removing a missing entry is no error";
    EXPECT_EQ(IniValue("contrl", "CheckWin"), "0");

    QTest::mouseClick(Ui().CheckWin, Qt::LeftButton);
    Click(layout::kApplyPoint);
    ASSERT_TRUE(fs::exists(Entry()));
    EXPECT_EQ(ExecLine(), "\"" + (app_ / "Vantor").string() + "\"");
    EXPECT_EQ(IniValue("contrl", "CheckWin"), "1");
}

// An autorun entry that cannot be written is said as a write error, with no chime of success;
// the settings are stored and the clock has them, and OK leaves the panel open to see to it.
TEST_F(ApplyTest, AnAutorunEntryThatCannotBeWrittenIsSaidAndNotChimed)
{
    remote_.running = true;
    struct Case {
        const char* what;
        std::function<void()> make;
    };
    const Case cases[] = {
        // A file where the folder belongs: nobody can write the entry, root included.
        {"the autostart folder is a file",
         [&] { zentrik::testing::WriteBytes(root_ / "config" / "autostart", "x"); }},
        // A program folder whose name no entry file can carry.
        {"the program folder's name is no UTF-8",
         [&] {
             // The byte 0xff is no valid UTF-8; app_ keeps this value for every later Make in the
             // loop.
             app_ = root_ / "program \xff folder";
             fs::create_directories(app_ / "Clk");
         }},
    };
    for (const Case& c : cases) {
        for (const QPoint button : {layout::kApplyPoint, layout::kOkPoint}) {
            SCOPED_TRACE(std::string(c.what) + (button == layout::kOkPoint ? ", OK" : ", Apply"));
            // The earlier form is destroyed before the folders it used are rebuilt.
            form_.reset();
            // A fresh config folder each time, so the autostart file of the first case is gone
            // before the next.
            fs::remove_all(root_ / "config");
            fs::create_directories(root_ / "config");
            fs::remove_all(IniPath());
            // The case's fault is set up after the clean-up and before the form loads.
            c.make();
            Make("[contrl]\nCheckWin=1\n");
            snapshots.clear();
            Click(button);

            // Sends and posts are recorded too, so only the box steps are picked out.
            std::vector<std::string> boxes;
            for (const Snapshot& s : snapshots)
                if (s.what.starts_with("box "))
                    boxes.push_back(s.what);
            ASSERT_EQ(boxes.size(), 1u);
            // Only the start is checked, so the box may say more after the entry's path.
            EXPECT_TRUE(boxes[0].starts_with("box Unable to write to " + Entry().string()))
                << boxes[0];
            EXPECT_EQ(IniValue("contrl", "CheckWin"), "1") << "the settings are stored";
            const std::vector<std::string> steps = Steps();
            // The clock is still told, as the settings were stored before the entry failed.
            EXPECT_NE(std::find(steps.begin(), steps.end(), "send ld12258"), steps.end())
                << "the clock is told";
            EXPECT_TRUE(timeline_.Tones().empty()) << "no chime says all went well";
            EXPECT_FALSE(Ui().TimerExit->isActive()) << "OK does not close over it";
            EXPECT_TRUE(Ui().BBok->isEnabled());
            EXPECT_TRUE(Ui().FRW11->isEnabled());
        }
    }
}

} // namespace
} // namespace zentrik::panel::testing
