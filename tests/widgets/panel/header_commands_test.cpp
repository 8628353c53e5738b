// The header movie's command table: every word and what it runs, words that only look like
// them, the skin selection's date rule, the Flvrs files, what "Urlr" may open and where
// "Setfoc" puts the focus and the pointer.
#include "handling_fixture.h"

#include "movie/qt/movie_widget.h"
#include "panel/header_commands.h"
#include "panel/panel_layout.h"
#include "panel/widgets/file_edit.h"

#include "temp_folder.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include <fstream>

namespace zentrik::panel::testing {
namespace {

namespace fs = std::filesystem;
using ::zentrik::testing::ReadBytes;

class HeaderCommandsTest : public PanelHandlingTest {
protected:
    void Command(const char* command, const QString& args = {})
    {
        Form().headerCommands().SFlash1FSCommand(QString::fromUtf8(command), args);
    }
    fs::path Flvrs(int n) const { return program() / "Clk" / ("Flvrs" + std::to_string(n)); }
    std::vector<fs::path> ClkFiles() const
    {
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(program() / "Clk"))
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
    remote.running = true;

    Command("Fscmod", "2");
    EXPECT_EQ(header.GetScaleMode(), 2);

    QSignalSpy apply(form.ui().BBprimenit, &QPushButton::clicked);
    Command("Flapply", "whatever");
    EXPECT_EQ(apply.count(), 1);

    // Restart, by either word: the store, the clock closed and started again.
    for (const char* word : {"Flrest", "Flrun"}) {
        journal.lines.clear();
        remote.running = true;
        fs::remove(settings() / "Vantor.ini");
        Command(word);
        EXPECT_TRUE(journal.Has("close")) << word;
        EXPECT_EQ(journal.Starting("shell "), std::vector<std::string>{"shell " + P("Vantor")})
            << word;
        EXPECT_NE(Ini().find("Clk="), std::string::npos) << word;
    }

    Command("FldirT", "Clock3.ksn");
    EXPECT_EQ(form.ui().EStrtMuv->text().toStdString(), P("Clk/Clock3.ksn"));

    Command("Flvrs", "07Hello   world\r");
    EXPECT_EQ(ReadBytes(Flvrs(7)), "Hello world");

    journal.lines.clear();
    Command("Urlr", "Clk/Help.hta");
    EXPECT_EQ(journal.lines, std::vector<std::string>{"shell " + P("Clk/Help.hta")});

    form.ui().PageC1->setCurrentIndex(2);
    Command("Setfoc");
    EXPECT_EQ(form.focusWidget(), form.ui().BBok);
}

TEST_F(HeaderCommandsTest, WordsInAnotherCaseOrWithABlankDoNothing)
{
    TWinT1& form = Form();
    remote.running = true;
    journal.lines.clear();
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
        const QString args = QString::fromUtf8(word).trimmed().toLower() == u"fscmod"
                                 ? QStringLiteral("3")
                             : QString::fromUtf8(word).trimmed().toLower() == u"flvrs"
                                 ? QStringLiteral("09text")
                                 : QStringLiteral("Clock4.ksn");
        Command(word, args);
    }
    EXPECT_TRUE(journal.lines.empty()) << journal.lines.front();
    EXPECT_EQ(form.ui().EStrtMuv->text(), skin);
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
    Command("Fscmod", "1");
    for (const char* bad : {"", "x", "1.5", " 2", "2 ", "0x2", "99999999999", "+-2", "+", "-"}) {
        journal.lines.clear();
        Command("Fscmod", QString::fromUtf8(bad));
        EXPECT_EQ(header.GetScaleMode(), 1) << bad;
        ASSERT_EQ(journal.Starting("message ").size(), 1u) << bad;
        EXPECT_EQ(dialogs.icons.back(), BoxIcon::Error);
    }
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
    for (const Step& step :
         {Step{"Clock4.ksn", false}, Step{"Clock1.ksn", true}, Step{"clock4.ksn", true},
          Step{"Clock5.ksn", false}, Step{"Clock1.ksn", true}, Step{"CLOCK5.KSN", true},
          Step{"Clock5.ksn ", true}, Step{"Sub/Clock4.ksn", true}}) {
        Command("FldirT", QString::fromUtf8(step.skin));
        EXPECT_EQ(form.ui().EStrtMuv->text().toStdString(), P(std::string("Clk/") + step.skin));
        EXPECT_EQ(showDate->isEnabled(), step.showDateEnabled) << step.skin;
        // What the store writes as QQQ.
        EXPECT_EQ(form.CollectValues().qqq, step.showDateEnabled) << step.skin;
    }
    // Nothing was stored and the clock was told nothing.
    EXPECT_EQ(Ini(), "");
    EXPECT_TRUE(journal.lines.empty());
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
        fs::remove(Flvrs(c.number));
        Command("Flvrs", c.argument);
        ASSERT_TRUE(fs::is_regular_file(Flvrs(c.number))) << c.argument.toStdString();
        EXPECT_EQ(ReadBytes(Flvrs(c.number)), c.content) << c.argument.toStdString();
    }
    // An empty argument writes nothing.
    const std::vector<fs::path> before = ClkFiles();
    Command("Flvrs", QString());
    EXPECT_EQ(ClkFiles(), before);
    EXPECT_TRUE(journal.Starting("message ").empty());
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
    EXPECT_EQ(ReadBytes(victim), "keep");
    EXPECT_FALSE(fs::is_symlink(Flvrs(2)));
    EXPECT_EQ(ReadBytes(Flvrs(2)), "new");

    // No Clk folder: reported, nothing left behind.
    fs::remove_all(program() / "Clk");
    Command("Flvrs", "01text");
    ASSERT_EQ(journal.Starting("message ").size(), 1u);
    EXPECT_EQ(dialogs.icons.back(), BoxIcon::Error);
    EXPECT_FALSE(fs::exists(program() / "Clk"));
}

TEST_F(HeaderCommandsTest, UrlrOpensOnlyInsideTheProgramFolder)
{
    Form();
    struct Case {
        const char* argument;
        std::string opened; // empty: refused
    };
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
        journal.lines.clear();
        Command("Urlr", QString::fromUtf8(c.argument));
        if (c.opened.empty())
            EXPECT_TRUE(journal.lines.empty()) << c.argument;
        else
            EXPECT_EQ(journal.lines, std::vector<std::string>{"shell " + c.opened}) << c.argument;
    }
    // The help document's twin is what a desktop browser opens.
    std::ofstream(program() / "Clk" / "Help.html") << "<html/>";
    journal.lines.clear();
    Command("Urlr", "Clk/Help.hta");
    EXPECT_EQ(journal.lines, std::vector<std::string>{"shell " + P("Clk/Help.html")});
}

TEST_F(HeaderCommandsTest, SetfocFocusesThePagesFirstControlAndBringsThePointer)
{
    TWinT1& form = Form();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTest::qWait(20);
    struct Case {
        int page;
        QWidget* focus;
        QPoint point;
    };
    for (const Case& c : {Case{0, form.ui().rows[0].check, layout::kRowPoints[0].check},
                          Case{2, form.ui().BBok, layout::kOkPoint}}) {
        form.ui().PageC1->setCurrentIndex(c.page);
        form.ui().BBexit->setFocus();
        ASSERT_EQ(form.focusWidget(), form.ui().BBexit);
        QCursor::setPos(form.screen(), QPoint(1, 1));
        form.focusFlag().Set(false);
        Command("Setfoc");
        EXPECT_EQ(form.focusWidget(), c.focus) << c.page;
        EXPECT_EQ(QCursor::pos(form.screen()), form.mapToGlobal(c.point)) << c.page;
        EXPECT_TRUE(form.focusFlag().value());
    }
}

} // namespace
} // namespace zentrik::panel::testing
