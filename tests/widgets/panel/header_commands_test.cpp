// The header movie's command table: every word and what it runs, words that only look like
// them, Restart while the message editor is open, the skin selection's date rule and the names
// it takes, the Flvrs files and the user's store, what "Urlr" may open (also through links) and
// where "Setfoc" puts the focus and the pointer.
#include "panel_fixture.h"

#include "movie/qt/movie_widget.h"
#include "panel/layout/panel_layout.h"
#include "panel/pages/header_commands.h"
#include "panel/pages/message_editor.h"
#include "panel/widgets/file_edit.h"

#include "platform_helper.h"
#include "temp_folder.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include <fstream>
#include <functional>

namespace zentrik::panel::testing {
namespace {

namespace fs = std::filesystem;
using ::zentrik::testing::ReadBytes;
using ::zentrik::testing::ScopedEnv;

// Adds command dispatch and Clk folder helpers to PanelTest; each helper works on app_, the
// program folder the form is built with.
class HeaderCommandsTest : public PanelTest {
protected:
    // Calls the same entry point the header movie uses, building the form first if no test has
    // yet.
    void Command(const char* command, const QString& args = {})
    {
        Form().headerCommands().SFlash1FSCommand(QString::fromUtf8(command), args);
    }
    // Flvrs(7) is app_/Clk/Flvrs7: no zero padding, so the argument "07..." lands in Flvrs7.
    fs::path Flvrs(int n) const { return app_ / "Clk" / ("Flvrs" + std::to_string(n)); }
    // Sorted so before/after comparisons do not depend on directory order.
    std::vector<fs::path> ClkFiles() const
    {
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(app_ / "Clk"))
            files.push_back(e.path().filename());
        std::sort(files.begin(), files.end());
        return files;
    }
};

TEST_F(HeaderCommandsTest, EveryWordRunsItsAction)
{
    TWinT1& form = Form();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    movie::Player& header = form.ui().SFlash1->player();
    // With the clock running, Restart's close reaches the remote and shows in the journal.
    remote_.running = true;

    Command("Fscmod", "2");
    EXPECT_EQ(header.GetScaleMode(), 2);

    // Flapply clicks BBprimenit; its argument is ignored, as "whatever" shows.
    QSignalSpy apply(form.ui().BBprimenit, &QPushButton::clicked);
    Command("Flapply", "whatever");
    EXPECT_EQ(apply.count(), 1);

    // Restart, by either word: the store, the clock closed and started again.
    for (const char* word : {"Flrest", "Flrun"}) {
        journal_.lines.clear();
        remote_.running = true;
        // The settings file is removed so a "Clk=" line afterwards proves this restart stored the
        // values again.
        fs::remove(settingsFolder_ / "Vantor.ini");
        Command(word);
        EXPECT_TRUE(journal_.Has("close")) << word;
        // Exactly one launch, the program itself, and nothing else through the shell.
        EXPECT_EQ(journal_.Starting("shell "), std::vector<std::string>{"shell " + P("Vantor")})
            << word;
        EXPECT_NE(ReadIni().find("Clk="), std::string::npos) << word;
    }

    // FldirT takes a bare skin name and shows its full path under Clk.
    Command("FldirT", "Clock3.ksn");
    EXPECT_EQ(form.ui().EStrtMuv->text().toStdString(), P("Clk/Clock3.ksn"));

    // The first two characters give the number 7, the run of blanks collapses to one and the
    // trailing CR is dropped.
    Command("Flvrs", "07Hello   world\r");
    EXPECT_EQ(ReadBytes(Flvrs(7)), "Hello world");

    journal_.lines.clear();
    Command("Urlr", "Clk/Help.hta");
    EXPECT_EQ(journal_.lines, std::vector<std::string>{"shell " + P("Clk/Help.hta")});

    // Page index 2 puts the first control on BBok.
    form.ui().PageC1->setCurrentIndex(2);
    Command("Setfoc");
    EXPECT_EQ(form.focusWidget(), form.ui().BBok);
}

// The header lies outside the pages' frame: its Restart and Start work while the message editor
// has the frame disabled, and leave the editor as it was. While a command holds the controls
// (its control lock, Restart's own disabled button) no second one starts.
TEST_F(HeaderCommandsTest, RestartRunsWhileTheEditorIsOpenButNotDuringACommand)
{
    TWinT1& form = Form();
    TWinT1Controls& ui = form.ui();
    struct Case {
        const char* state;
        std::function<void()> enter;
        bool restarts;
    };
    // Each case sets up one state; restarts says whether Restart must go through in it.
    const Case cases[] = {
        {"the editor open", [&] { form.messageEditor().Open(11); }, true},
        {"nothing open", [] {}, true},
        {"the editor open during Apply's lock",
         [&] {
             form.messageEditor().Open(12);
             form.ControlLock();
         },
         false},
        {"a restart running",
         [&] {
             ui.BBRun->setEnabled(false);
             ui.FRW11->setEnabled(false);
             form.ControlLock();
         },
         false},
        {"the editor closed, its frame not yet given back", [&] { ui.FRW11->setEnabled(false); },
         false},
    };
    // Both words run every case on one form, so each pass ends by undoing whatever its case set.
    for (const char* word : {"Flrest", "Flrun"})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(word) + " with " + c.state);
            c.enter();
            // Decided after enter(), since only the editor cases show it.
            const bool editorOpen = !ui.RichEdit1->isHidden();
            if (editorOpen)
                ui.RichEdit1->setPlainText(QStringLiteral("a draft"));
            journal_.lines.clear();
            remote_.running = true;
            Command(word);
            if (c.restarts) {
                EXPECT_TRUE(journal_.Has("close"));
                EXPECT_EQ(journal_.Starting("shell "),
                          std::vector<std::string>{"shell " + P("Vantor")});
            } else {
                EXPECT_TRUE(journal_.lines.empty()) << journal_.lines.front();
            }
            if (editorOpen) {
                // Still open over a frame that stays disabled, its text untouched.
                EXPECT_FALSE(ui.RichEdit1->isHidden());
                EXPECT_EQ(ui.RichEdit1->toPlainText(), QStringLiteral("a draft"));
                EXPECT_FALSE(ui.FRW11->isEnabled());
                // The editor's own lock is released and the editor closed before the general reset
                // below.
                form.ControlUnlock();
                form.messageEditor().Close();
            }
            // Resets lock, button and frame for the next case whichever of them this case changed.
            form.ControlUnlock();
            ui.BBRun->setEnabled(true);
            ui.FRW11->setEnabled(true);
            // Stops the loop if the reset did not take, since the later cases would otherwise
            // start in the wrong state.
            ASSERT_TRUE(ui.BBRun->isEnabled());
        }
}

TEST_F(HeaderCommandsTest, WordsInAnotherCaseOrWithABlankDoNothing)
{
    TWinT1& form = Form();
    remote_.running = true;
    journal_.lines.clear();
    // Snapshots every effect one of the commands could have, so any command that acted would show
    // below.
    const QString skin = form.ui().EStrtMuv->text();
    const int scale = form.ui().SFlash1->player().GetScaleMode();
    const std::vector<fs::path> files = ClkFiles();
    QSignalSpy apply(form.ui().BBprimenit, &QPushButton::clicked);
    QSignalSpy restart(form.ui().BBRun, &QPushButton::clicked);
    QWidget* focus = form.focusWidget();

    for (const char* word :
         {"fscmod", "Fscmod ", "FSCMOD",  "flrest",  "Flrest ", "flapply", "Flapply ",
          "flrun",  "Flrun ",  "fldirt",  "FldirT ", "flvrs",   "Flvrs ",  "urlr",
          "Urlr ",  "setfoc",  "Setfoc ", " Setfoc", "",        "Unknown"}) {
        // Each spelling gets an argument its real command would act on: "3" for Fscmod, "09text"
        // for Flvrs, a skin name otherwise, so nothing happening is due to the word alone.
        const QString args = QString::fromUtf8(word).trimmed().toLower() == u"fscmod"
                                 ? QStringLiteral("3")
                             : QString::fromUtf8(word).trimmed().toLower() == u"flvrs"
                                 ? QStringLiteral("09text")
                                 : QStringLiteral("Clock4.ksn");
        Command(word, args);
    }
    EXPECT_TRUE(journal_.lines.empty()) << journal_.lines.front();
    EXPECT_EQ(form.ui().EStrtMuv->text(), skin);
    // Selecting Clock4.ksn would disable ShowDate, so it staying enabled shows no FldirT spelling
    // ran.
    EXPECT_TRUE(form.ui().ShowDate->isEnabled());
    EXPECT_EQ(form.ui().SFlash1->player().GetScaleMode(), scale);
    EXPECT_EQ(ClkFiles(), files);
    EXPECT_EQ(apply.count(), 0);
    EXPECT_EQ(restart.count(), 0);
    EXPECT_EQ(form.focusWidget(), focus);
}

TEST_F(HeaderCommandsTest, FscmodWithoutAnIntegerIsReportedAndChangesNothing)
{
    TWinT1& form = Form();
    movie::Player& header = form.ui().SFlash1->player();
    // Starts from 1 so any change made by a rejected argument shows.
    Command("Fscmod", "1");
    // Blanks on either side, a fraction, hex, a value past int, and signs without digits: each is
    // rejected with exactly one error box.
    for (const char* bad : {"", "x", "1.5", " 2", "2 ", "0x2", "99999999999", "+-2", "+", "-"}) {
        journal_.lines.clear();
        Command("Fscmod", QString::fromUtf8(bad));
        EXPECT_EQ(header.GetScaleMode(), 1) << bad;
        ASSERT_EQ(journal_.Starting("message ").size(), 1u) << bad;
        EXPECT_EQ(dialogs_.boxes.back().icon, BoxIcon::Error);
    }
    // A sign followed by digits is accepted, either way.
    Command("Fscmod", "-3");
    EXPECT_EQ(header.GetScaleMode(), -3);
    Command("Fscmod", "+3");
    EXPECT_EQ(header.GetScaleMode(), 3);
}

TEST_F(HeaderCommandsTest, SkinSelectionEnablesShowDateByTheExactName)
{
    TWinT1& form = Form();
    QCheckBox* showDate = form.ui().ShowDate;
    struct Step {
        const char* skin;
        bool showDateEnabled;
    };
    // Only the exact names Clock4.ksn and Clock5.ksn disable ShowDate; "clock4.ksn", "CLOCK5.KSN"
    // and "Clock5.ksn " differ and leave it enabled.
    for (const Step& step :
         {Step{"Clock4.ksn", false}, Step{"Clock1.ksn", true}, Step{"clock4.ksn", true},
          Step{"Clock5.ksn", false}, Step{"Clock1.ksn", true}, Step{"CLOCK5.KSN", true},
          Step{"Clock5.ksn ", true}}) {
        Command("FldirT", QString::fromUtf8(step.skin));
        // The path is taken even for names that only differ in case or by a trailing blank.
        EXPECT_EQ(form.ui().EStrtMuv->text().toStdString(), P(std::string("Clk/") + step.skin));
        EXPECT_EQ(showDate->isEnabled(), step.showDateEnabled) << step.skin;
        // What the store writes as QQQ.
        EXPECT_EQ(form.CollectValues().QQQ, step.showDateEnabled) << step.skin;
    }
    // Nothing was stored and the clock was told nothing.
    EXPECT_EQ(ReadIni(), "");
    // Selecting a skin changes only the form.
    EXPECT_TRUE(journal_.lines.empty());
}

// The movie names a skin of Clk; a path, a climb or a link out of the program folder changes
// nothing at all.
TEST_F(HeaderCommandsTest, SkinSelectionTakesOnlyANameInsideClk)
{
    TWinT1& form = Form();
    ::zentrik::testing::TempFolder elsewhere("panel-handling-outside");
    // Out.ksn leads to a file outside, Climb.ksn climbs out, Gone.ksn dangles outside, OutDir is
    // an outside folder, Same.ksn stays in Clk and Up.ksn leads to Vantor in the program folder.
    std::ofstream(elsewhere / "x.ksn") << "skin";
    const fs::path clk = app_ / "Clk";
    std::ofstream(clk / "Clock3.ksn") << "skin";
    fs::create_symlink(elsewhere / "x.ksn", clk / "Out.ksn");
    fs::create_symlink("../../../outside.ksn", clk / "Climb.ksn");
    fs::create_symlink(elsewhere / "missing.ksn", clk / "Gone.ksn");
    fs::create_directory_symlink(elsewhere.Path(), clk / "OutDir");
    fs::create_symlink("Clock3.ksn", clk / "Same.ksn");
    Touch(app_ / "Vantor");
    fs::create_symlink("../Vantor", clk / "Up.ksn");

    for (const char* hostile :
         {"../Vantor", "..", ".", "", "/etc/passwd", "Sub/Clock4.ksn", "Sub\\Clock4.ksn",
          "..\\Clock4.ksn", "Clk/Clock4.ksn", "/", "Out.ksn", "Climb.ksn", "Gone.ksn", "OutDir"}) {
        SCOPED_TRACE(hostile);
        // Reselecting Clock4.ksn, which disables ShowDate, before each name means a refused name
        // leaves both the path and the disabled box as they were.
        Command("FldirT", "Clock4.ksn");
        ASSERT_FALSE(form.ui().ShowDate->isEnabled());
        Command("FldirT", QString::fromUtf8(hostile));
        EXPECT_EQ(form.ui().EStrtMuv->text().toStdString(), P("Clk/Clock4.ksn"));
        EXPECT_FALSE(form.ui().ShowDate->isEnabled());
        EXPECT_EQ(form.CollectValues().SkinPath, P("Clk/Clock4.ksn"));
    }
    // Names, also of links that stay in the program folder, and of files not there yet.
    for (const char* name : {"Same.ksn", "Up.ksn", "a..b.ksn", "My skin.ksn", "New.ksn"}) {
        SCOPED_TRACE(name);
        Command("FldirT", QString::fromUtf8(name));
        EXPECT_EQ(form.ui().EStrtMuv->text().toStdString(), P(std::string("Clk/") + name));
        EXPECT_TRUE(form.ui().ShowDate->isEnabled());
    }
    EXPECT_TRUE(journal_.lines.empty());
    // A Clk that is itself a link (the installation keeps its skins elsewhere) is still Clk; a
    // link inside it that leads out is not.
    fs::rename(clk, elsewhere / "shared-Clk");
    // Clk now lives outside the program folder behind a link.
    fs::create_directory_symlink(elsewhere / "shared-Clk", clk);
    Command("FldirT", "Clock3.ksn");
    EXPECT_EQ(form.ui().EStrtMuv->text().toStdString(), P("Clk/Clock3.ksn"));
    Command("FldirT", "Out.ksn");
    EXPECT_EQ(form.ui().EStrtMuv->text().toStdString(), P("Clk/Clock3.ksn"));
    Command("Urlr", "Clk/Clock3.ksn");
    Command("Urlr", "Clk/Out.ksn");
    // Urlr applies the same check through the linked Clk: only the file that stays inside is
    // opened.
    EXPECT_EQ(journal_.lines, std::vector<std::string>{"shell " + P("Clk/Clock3.ksn")});
}

TEST_F(HeaderCommandsTest, FlvrsWritesTheNumberedFileByItsRules)
{
    Form();
    const std::string text300(300, 'z');
    struct Case {
        QString argument;
        int number;
        std::string content;
    };
    // The number is always the first two characters: "abText" gives 0 and "Text", "5" gives 5 and
    // an empty file, "/a/etc" gives 0 and "/etc", "-1minus" gives -1. CRs vanish ("03a\r\r\rb" to
    // "ab"), a newline stays, trailing blanks and tabs go, and non-ASCII text is written as UTF-8.
    const Case cases[] = {
        {QStringLiteral("07Hello   world\r"), 7, "Hello world"},
        {QStringLiteral("5"), 5, ""},
        {QStringLiteral("abText"), 0, "Text"},
        {QString::fromStdString("01" + text300), 1, text300},
        {QStringLiteral("03a\r\r\rb"), 3, "ab"},
        {QStringLiteral("04a    b"), 4, "a b"},
        {QStringLiteral("05  a  "), 5, "a"},
        {QStringLiteral("06a\nb\t"), 6, "a\nb"},
        {QStringLiteral("08 \r  x \r "), 8, "x"},
        {QStringLiteral("12\xe9t\xe9"), 12, "\xc3\xa9t\xc3\xa9"},
        // The number part never names another file.
        {QStringLiteral("..x"), 0, "x"},
        {QStringLiteral("/a/etc"), 0, "/etc"},
        {QStringLiteral("\u0416\u0416y"), 0, "y"},
        {QStringLiteral("-1minus"), -1, "minus"},
    };
    for (const Case& c : cases) {
        // Removed first, so the file existing afterwards proves this command wrote it.
        fs::remove(Flvrs(c.number));
        Command("Flvrs", c.argument);
        ASSERT_TRUE(fs::is_regular_file(Flvrs(c.number))) << c.argument.toStdString();
        EXPECT_EQ(ReadBytes(Flvrs(c.number)), c.content) << c.argument.toStdString();
    }
    // An empty argument writes nothing.
    const std::vector<fs::path> before = ClkFiles();
    // No argument: no file, and no box either.
    Command("Flvrs", QString());
    EXPECT_EQ(ClkFiles(), before);
    EXPECT_TRUE(journal_.Starting("message ").empty());
}

TEST_F(HeaderCommandsTest, FlvrsReplacesWhatLiesThereAndReportsAFailedWrite)
{
    Form();
    // A link planted under the file's name is replaced, not written through.
    ::zentrik::testing::TempFolder elsewhere("panel-handling-outside");
    const fs::path victim = elsewhere / "victim";
    std::ofstream(victim) << "keep";
    fs::create_symlink(victim, Flvrs(2));
    Command("Flvrs", "02new");
    // The link target keeps its text, and a regular file now stands under the name.
    EXPECT_EQ(ReadBytes(victim), "keep");
    EXPECT_FALSE(fs::is_symlink(Flvrs(2)));
    EXPECT_EQ(ReadBytes(Flvrs(2)), "new");

    // No Clk folder: reported, nothing left behind.
    fs::remove_all(app_ / "Clk");
    Command("Flvrs", "01text");
    ASSERT_EQ(journal_.Starting("message ").size(), 1u);
    EXPECT_EQ(dialogs_.boxes.back().icon, BoxIcon::Error);
    // The failed write reports one error box and does not create Clk.
    EXPECT_FALSE(fs::exists(app_ / "Clk"));
}

TEST_F(HeaderCommandsTest, UrlrOpensOnlyInsideTheProgramFolder)
{
    Form();
    struct Case {
        const char* argument;
        std::string opened; // empty: refused
    };
    // Backslashes become slashes, "./Notes" is opened as written, "a..b" is only a name; any climb
    // out or absolute path, in either slash style, is refused.
    const Case cases[] = {
        {"Clk/Help.hta", P("Clk/Help.hta")},
        {"Clk\\Help.hta", P("Clk/Help.hta")},
        {"docs/read me.txt", P("docs/read me.txt")},
        {"./Notes", P("./Notes")},
        {"a..b/c", P("a..b/c")},
        {"../secret", ""},
        {"Clk/../../secret", ""},
        {"Clk\\..\\..\\secret", ""},
        {"..", ""},
        {"/etc/passwd", ""},
        {"\\etc\\passwd", ""},
    };
    for (const Case& c : cases) {
        journal_.lines.clear();
        Command("Urlr", QString::fromUtf8(c.argument));
        if (c.opened.empty())
            EXPECT_TRUE(journal_.lines.empty()) << c.argument;
        else
            EXPECT_EQ(journal_.lines, std::vector<std::string>{"shell " + c.opened}) << c.argument;
    }
    // The help document's twin is what a desktop browser opens.
    std::ofstream(app_ / "Clk" / "Help.html") << "<html/>";
    journal_.lines.clear();
    // Once Help.html exists beside Help.hta, the .html file is opened in its place.
    Command("Urlr", "Clk/Help.hta");
    EXPECT_EQ(journal_.lines, std::vector<std::string>{"shell " + P("Clk/Help.html")});
}

// The check is on the file the path leads to: a link inside the folder that leads out, or to
// the uninstaller, is refused as the written path would be.
TEST_F(HeaderCommandsTest, UrlrFollowsLinksOnlyInsideAndNeverStartsTheUninstaller)
{
    Form();
    ::zentrik::testing::TempFolder elsewhere("panel-handling-outside");
    std::ofstream(elsewhere / "secret") << "secret";
    const fs::path clk = app_ / "Clk";
    // Two uninstaller files, so both a named file and one reached through a linked folder can be
    // tried.
    Touch(app_ / "Uninstall" / "unins000");
    Touch(app_ / "Uninstall" / "unins001");
    Touch(app_ / "Vantor");
    std::ofstream(clk / "Help.hta") << "<html/>";
    std::ofstream(clk / "Evil.hta") << "<html/>";
    fs::create_directory_symlink(elsewhere.Path(), clk / "out");
    fs::create_symlink(elsewhere / "secret", clk / "secret.txt");
    fs::create_symlink(elsewhere / "secret", clk / "Evil.html");
    fs::create_symlink("../Uninstall/unins000", clk / "un");
    fs::create_directory_symlink("../Uninstall", clk / "undir");
    fs::create_symlink(elsewhere / "missing", clk / "gone");
    fs::create_symlink("Help.hta", clk / "ok.hta");
    struct Case {
        const char* argument;
        std::string opened; // empty: refused
    };
    // Every path that leads out, dangles, or reaches anything under Uninstall, by link or written
    // directly, is refused; Evil.hta is opened itself because its .html twin leads out.
    const Case cases[] = {
        {"Clk/out/secret", ""},
        {"Clk\\out\\secret", ""},
        {"Clk/out", ""},
        {"Clk/secret.txt", ""},
        {"Clk/gone", ""},
        {"Clk/gone/x", ""},
        {"Clk/un", ""},
        {"Clk/undir/unins001", ""},
        {"Uninstall/unins000", ""},
        {"Uninstall\\unins001", ""},
        {"./Uninstall//unins000", ""},
        {"Uninstall", ""},
        {"Uninstall/new", ""},
        // The twin that leads out is not taken; the document itself is.
        {"Clk/Evil.hta", P("Clk/Evil.hta")},
        {"Clk/ok.hta", P("Clk/ok.hta")},
        {"Vantor", P("Vantor")},
    };
    for (const Case& c : cases) {
        journal_.lines.clear();
        Command("Urlr", QString::fromUtf8(c.argument));
        if (c.opened.empty())
            EXPECT_TRUE(journal_.lines.empty()) << c.argument << ": " << journal_.lines.front();
        else
            EXPECT_EQ(journal_.lines, std::vector<std::string>{"shell " + c.opened}) << c.argument;
    }
}

// A Flvrs file the program folder could not take lies in the user's store, and "Urlr" opens
// that one first; only Flvrs files are looked for there, and only in a store that is the user's.
TEST_F(HeaderCommandsTest, UrlrOpensTheUsersOwnFlvrsFileFirst)
{
    Form();
    ::zentrik::testing::TempFolder data("panel-handling-data");
    // The user's store is found under XDG_DATA_HOME for this test only.
    ScopedEnv dataHome("XDG_DATA_HOME", data.Path().string());
    const fs::path store = data / "Zentrik" / "Clk";
    fs::create_directories(store);
    // Owner-only permissions on both folders of the store.
    fs::permissions(data / "Zentrik", fs::perms::owner_all, fs::perm_options::replace);
    fs::permissions(store, fs::perms::owner_all, fs::perm_options::replace);
    for (const char* name : {"Flvrs3", "Help.hta", "Flvrs03"})
        std::ofstream(store / name) << "mine";
    for (const char* name : {"Flvrs3", "Flvrs4", "Help.hta", "Flvrs03"})
        std::ofstream(app_ / "Clk" / name) << "shipped";
    struct Case {
        const char* argument;
        std::string opened;
    };
    // Only a FlvrsN name uses the store, whichever way it is written; Flvrs4 is missing there, and
    // Help.hta and Flvrs03 are not looked for there, so the shipped files open.
    const Case cases[] = {
        {"Clk/Flvrs3", (store / "Flvrs3").string()},   {"Clk\\Flvrs3", (store / "Flvrs3").string()},
        {"./Clk/Flvrs3", (store / "Flvrs3").string()}, {"Clk/Flvrs4", P("Clk/Flvrs4")},
        {"Clk/Help.hta", P("Clk/Help.hta")},           {"Clk/Flvrs03", P("Clk/Flvrs03")},
    };
    for (const Case& c : cases) {
        journal_.lines.clear();
        Command("Urlr", QString::fromUtf8(c.argument));
        EXPECT_EQ(journal_.lines, std::vector<std::string>{"shell " + c.opened}) << c.argument;
    }
    // A store that is a link is not the user's own: the shipped file is opened.
    fs::rename(data / "Zentrik", data / "Real");
    // The store's folder is now a link to another folder.
    fs::create_directory_symlink(data / "Real", data / "Zentrik");
    journal_.lines.clear();
    Command("Urlr", "Clk/Flvrs3");
    EXPECT_EQ(journal_.lines, std::vector<std::string>{"shell " + P("Clk/Flvrs3")});
}

TEST_F(HeaderCommandsTest, SetfocFocusesThePagesFirstControlAndBringsThePointer)
{
    TWinT1& form = Form();
    // The form is shown and active so focus and pointer moves take effect.
    ShowActivated(form);
    struct Case {
        int page;
        QWidget* focus;
        QPoint point;
    };
    // Page 0 focuses the first row's check box and page 2 BBok, each with its layout point for the
    // pointer.
    for (const Case& c : {Case{0, form.ui().Rows[0].Check, layout::kRowPoints[0].Check},
                          Case{2, form.ui().BBok, layout::kOkPoint}}) {
        form.ui().PageC1->setCurrentIndex(c.page);
        form.ui().BBexit->setFocus();
        ASSERT_EQ(form.focusWidget(), form.ui().BBexit);
        // Pointer, focus and flag are moved away first, so each of the three effects shows on its
        // own.
        QCursor::setPos(form.screen(), QPoint(1, 1));
        form.focusFlag().Set(false);
        Command("Setfoc");
        EXPECT_EQ(form.focusWidget(), c.focus) << c.page;
        // The pointer lands on the control's layout point mapped to screen coordinates.
        EXPECT_EQ(QCursor::pos(form.screen()), form.mapToGlobal(c.point)) << c.page;
        // The focus counts as moved by the keyboard.
        EXPECT_TRUE(form.focusFlag().Value());
    }
}

} // namespace
} // namespace zentrik::panel::testing
