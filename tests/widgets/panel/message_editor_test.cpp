// The large message editor: opening from the ten edits, closing by Enter or a double click with
// the edit's action, the length watch, line breaks in pasted text, and the commit by Apply and
// OK.
#include "panel_fixture.h"

#include "movie/qt/movie_widget.h"
#include "panel/desktop/colours.h"
#include "panel/layout/panel_layout.h"
#include "panel/pages/message_editor.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

namespace zentrik::panel::testing {
namespace {

class EditorTest : public PanelTest {
protected:
    // An empty ini string leaves whatever file is already there; the wait for exposure lets
    // window-system input reach the form.
    TWinT1& Show(const std::string& ini = {})
    {
        if (!ini.empty())
            WriteIni(ini);
        TWinT1& f = MakeForm();
        f.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&f));
        return f;
    }
    QPlainTextEdit* editor() { return Ui().RichEdit1; }
    // Input as the window system delivers it.
    void DoubleClick(QWidget* w)
    {
        // The double click goes to the window at the widget's centre in form coordinates, so it
        // passes through the same hit testing as a real click.
        QTest::mouseDClick(Form().windowHandle(), Qt::LeftButton, {},
                           w->mapTo(&Form(), w->rect().center()));
    }
    void ClickAt(QPoint client)
    {
        QTest::mouseClick(Form().windowHandle(), Qt::LeftButton, {}, client);
    }
    void TypeAtEnd(const QString& text)
    {
        // Ctrl+End clears the selection that opening makes, so the text is appended; typing
        // without it would replace the whole message.
        QTest::keyClick(editor(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(editor(), text);
    }
    int Sends() const
    {
        return int(std::count(remote_.log.begin(), remote_.log.end(), "sent ld12258"));
    }
    // The closed editor must be hidden, emptied, enabled and cream again, with the pages usable,
    // so that the next opening starts clean.
    void ExpectClosedAndUsable(const std::string& where)
    {
        SCOPED_TRACE(where);
        EXPECT_FALSE(editor()->isVisible());
        EXPECT_TRUE(editor()->toPlainText().isEmpty());
        EXPECT_TRUE(editor()->isEnabled());
        EXPECT_TRUE(HasColour(editor(), SystemColour::Cream));
        EXPECT_TRUE(Ui().FRW11->isEnabled());
    }
};

TEST_F(EditorTest, AnAlarmMessageOpensOverThePagesAndEveryWayOfClosingRunsApply)
{
    struct Way {
        const char* name;
        Qt::Key key; // Qt::Key_unknown: a double click in the editor
        Qt::KeyboardModifiers modifiers;
    };
    const Way ways[] = {
        {"Enter", Qt::Key_Return, Qt::NoModifier},
        {"Shift+Enter", Qt::Key_Return, Qt::ShiftModifier},
        {"Ctrl+keypad Enter", Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier},
        {"Alt+Enter", Qt::Key_Return, Qt::AltModifier},
        {"double click", Qt::Key_unknown, Qt::NoModifier},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        remote_.running = true;
        remote_.log.clear();
        Show("[vars]\nVVccc=wake up\n");
        QLineEdit* message = Ui().Rows[1].Message;

        // Row 2's message opens the editor with Tag 12, all text selected and focused; the pages
        // are locked, but OK, Quit, Apply and the header stay usable.
        DoubleClick(message);
        ASSERT_TRUE(editor()->isVisible());
        EXPECT_EQ(Form().messageEditor().Tag(), 12);
        EXPECT_EQ(editor()->geometry(), layout::kEditor);
        EXPECT_EQ(editor()->toPlainText(), "wake up");
        EXPECT_EQ(editor()->textCursor().selectedText(), "wake up") << "all of it selected";
        EXPECT_TRUE(editor()->hasFocus());
        EXPECT_TRUE(HasColour(editor(), SystemColour::Cream));
        EXPECT_FALSE(Ui().FRW11->isEnabled()) << "the pages cannot be used";
        for (QWidget* w : {static_cast<QWidget*>(Ui().BBok), static_cast<QWidget*>(Ui().BBexit),
                           static_cast<QWidget*>(Ui().BBprimenit), Ui().Pn1})
            EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
        // It lies over the pages, not under them.
        EXPECT_EQ(Form().childAt(editor()->geometry().center()), editor()->viewport());

        TypeAtEnd(" now");
        // Clearing the timeline here leaves only the pauses that come from closing.
        timeline_.events.clear();
        if (way.key == Qt::Key_unknown)
            QTest::mouseDClick(editor()->viewport(), Qt::LeftButton);
        else
            QTest::keyClick(editor(), way.key, way.modifiers);

        // Every way of closing puts the text back in the edit, stores it in the ini, sends to the
        // clock once, and ends with a 300 ms pause.
        EXPECT_EQ(message->text(), "wake up now");
        ExpectClosedAndUsable(way.name);
        EXPECT_EQ(Form().messageEditor().Tag(), 12) << "kept after closing";
        EXPECT_EQ(IniValue("vars", "VVccc"), "wake up now") << "Apply stored it";
        EXPECT_EQ(Sends(), 1) << "and told the clock";
        ASSERT_FALSE(timeline_.Pauses().empty());
        EXPECT_EQ(timeline_.Pauses().back(), 300u) << "the pause after closing";
    }
}

TEST_F(EditorTest, AdditionalVariablesCloseWithTheirSendButtonsNotApply)
{
    Show("[Position]\ntransmit=1\n");
    Ui().PageC1->setCurrentWidget(Ui().TabSheet2);
    QSignalSpy bbs(Ui().BBS, &QPushButton::clicked);
    QSignalSpy bbsh(Ui().BBSh, &QPushButton::clicked);
    struct Case {
        QLineEdit* edit;
        int code;
        bool sendsWithBBS;
    };
    // Codes 21 to 23 close through a BBS click and the header variables 24 to 26 through BBSh,
    // with no Apply in either case.
    const Case cases[] = {{Ui().ESobj, 21, true}, {Ui().ESet1, 22, true}, {Ui().ESet2, 23, true},
                          {Ui().EH1, 24, false},  {Ui().EH2, 25, false},  {Ui().EH3, 26, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const qsizetype bbsBefore = bbs.count(), bbshBefore = bbsh.count();
        DoubleClick(c.edit);
        ASSERT_TRUE(editor()->isVisible());
        EXPECT_EQ(Form().messageEditor().Tag(), c.code);
        // 300 characters are more than an alarm message's 253, yet no warning box appears for
        // these fields.
        const QString text(300, QLatin1Char('v')); // no limit here
        editor()->selectAll();
        QTest::keyClicks(editor(), text);
        QTest::keyClick(editor(), Qt::Key_Return);
        EXPECT_EQ(c.edit->text(), text);
        EXPECT_EQ(bbs.count() - bbsBefore, c.sendsWithBBS ? 1 : 0);
        EXPECT_EQ(bbsh.count() - bbshBefore, c.sendsWithBBS ? 0 : 1);
        ExpectClosedAndUsable("closed");
    }
    for (const auto& box : dialogs_.boxes)
        EXPECT_NE(box.text, kTooLongText) << "no length warning for these";
    EXPECT_EQ(Sends(), 0) << "Apply did not run";
}

TEST_F(EditorTest, EscapeKeepsItOpenAndAnOffRowsMessageDoesNotOpenIt)
{
    // CheckVaaa=0 switches off the row whose message is Rows[3]; the top row stays on and opens
    // normally.
    Show("[vars]\nCheckVaaa=0\nVVaaa=off row\n");
    DoubleClick(Ui().Rows[0].Message);
    ASSERT_TRUE(editor()->isVisible());
    // Escape leaves the editor open; only Return closes it.
    QTest::keyClick(editor(), Qt::Key_Escape);
    EXPECT_TRUE(editor()->isVisible());
    QTest::keyClick(editor(), Qt::Key_Return);
    ASSERT_FALSE(editor()->isVisible());

    // The check on the off row waits until Timer1 has stopped.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Ui().Timer1->isActive(); }, 2000));
    ASSERT_FALSE(Ui().Rows[3].Message->isEnabled());
    DoubleClick(Ui().Rows[3].Message);
    EXPECT_FALSE(editor()->isVisible());
}

TEST_F(EditorTest, StopAtThe254thCharacterOfAnAlarmMessageButTheTextStaysWhole)
{
    remote_.running = true;
    // Exactly 253 characters is the limit, so opening gives no box.
    Show("[vars]\nVVddd=" + std::string(253, 'a') + "\n");
    DoubleClick(Ui().Rows[0].Message);
    ASSERT_TRUE(editor()->isVisible());
    EXPECT_TRUE(dialogs_.boxes.empty()) << "253 characters are fine";

    // The 254th character brings one box and the 255th a second one, but nothing is cut: Return
    // stores all 255 characters, and the emptying on close adds no box.
    TypeAtEnd("b");
    ASSERT_EQ(dialogs_.boxes.size(), 1u);
    EXPECT_EQ(dialogs_.boxes[0].text, "There should not be more than 253 characters");
    EXPECT_EQ(dialogs_.boxes[0].caption, "Stop!");
    EXPECT_EQ(dialogs_.boxes[0].icon, BoxIcon::Information);
    TypeAtEnd("c");
    EXPECT_EQ(dialogs_.boxes.size(), 2u) << "again at every change";
    QTest::keyClick(editor(), Qt::Key_Return);
    EXPECT_EQ(Ui().Rows[0].Message->text(), QString(253, 'a') + "bc");
    EXPECT_EQ(IniValue("vars", "VVddd"), std::string(253, 'a') + "bc");
    EXPECT_EQ(dialogs_.boxes.size(), 2u) << "emptying the editor warns of nothing";

    // A message that is too long already is warned about when it opens.
    DoubleClick(Ui().Rows[0].Message);
    EXPECT_EQ(dialogs_.boxes.size(), 3u);
}

TEST_F(EditorTest, PastedLineBreaksAreStoredAsBlanksAndShownSo)
{
    remote_.running = true;
    Show();
    QLineEdit* message = Ui().Rows[0].Message;
    DoubleClick(message);
    ASSERT_TRUE(editor()->isVisible());
    // The clipboard holds CRLF, CR, LF and a paragraph separator; the editor keeps the breaks, and
    // closing turns each one into a single blank, so "pills\r\nthen" becomes "pills then".
    QGuiApplication::clipboard()->setText(
        QStringLiteral("Take the pills\r\nthen water\rthe plants\ncall Ann\u2029at six"));
    QTest::keyClick(editor(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(editor()->toPlainText().contains(QLatin1Char('\n'))) << "pasted as it was";
    QTest::keyClick(editor(), Qt::Key_Return);

    const QString oneLine = "Take the pills then water the plants call Ann at six";
    EXPECT_EQ(message->text(), oneLine) << "the edit shows what is stored";
    EXPECT_EQ(IniValue("vars", "VVddd"), oneLine.toStdString());
    // No line in the raw ini file begins with "then water", so the break was not written out.
    EXPECT_EQ(ReadIni().find("\nthen water"), std::string::npos);
    DoubleClick(message);
    EXPECT_EQ(editor()->toPlainText(), oneLine) << "and the editor shows it back so";
}

TEST_F(EditorTest, TextPastedStraightIntoTheEditsLosesItsLineBreaksToo)
{
    Show("[Position]\ntransmit=1\n");
    QGuiApplication::clipboard()->setText(QStringLiteral("two\r\nlines"));
    // Pasting straight into an edit also flattens the text: "say " plus "two\r\nlines" plus "!"
    // gives "say two lines!". The page switch makes the edit visible so it can take focus.
    for (QLineEdit* edit : {Ui().Rows[3].Message, Ui().EH2}) {
        Ui().PageC1->setCurrentWidget(edit == Ui().EH2 ? Ui().TabSheet2 : Ui().TabSheet1);
        edit->setFocus();
        QTest::keyClicks(edit, "say ");
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClicks(edit, "!");
        EXPECT_EQ(edit->text(), "say two lines!") << edit->objectName().toStdString();
    }
}

TEST(OneLineText, EveryKindOfLineBreakIsOneBlank)
{
    // CRLF counts as one break and so gives one blank, LF CR counts as two, U+2028, U+2029,
    // U+0085, VT and FF each give one, a tab is kept, and empty input stays empty.
    const std::pair<QString, QString> cases[] = {
        {"a\r\nb", "a b"},
        {"a\rb", "a b"},
        {"a\nb", "a b"},
        {"a\n\nb", "a  b"},
        {"a\r\n\r\nb", "a  b"},
        {"a\n\rb", "a  b"},
        {QStringLiteral("a\u2028b\u2029c\u0085d\ve\ff"), "a b c d e f"},
        {"tab\tstays", "tab\tstays"},
        {"\r\n", " "},
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(OneLine(in), out) << in.toStdString();
}

TEST_F(EditorTest, ApplyWhileOpenTakesTheTextBackWithoutTheEditorsOwnAction)
{
    remote_.running = true;
    Show("[vars]\nVVbbb=feed\n");
    DoubleClick(Ui().Rows[2].Message);
    ASSERT_TRUE(editor()->isVisible());
    TypeAtEnd(" the cat");
    // Clearing the timeline and log leaves only what Apply itself does.
    timeline_.events.clear();
    remote_.log.clear();
    ClickAt(layout::kApplyPoint);

    EXPECT_EQ(Ui().Rows[2].Message->text(), "feed the cat");
    EXPECT_EQ(IniValue("vars", "VVbbb"), "feed the cat");
    ExpectClosedAndUsable("after Apply");
    // Exactly one send and one post, and none of the editor's 300 ms closing pause among the
    // pauses.
    EXPECT_EQ(remote_.log, (std::vector<std::string>{"sent ld12258", "posted Set TopScreen"}))
        << "one reload: the editor's own Apply did not run as well";
    EXPECT_EQ(timeline_.Pauses(), (std::vector<unsigned>{120, 120, 57, 57, 57}))
        << "no closing pause";
    for (QWidget* w : {static_cast<QWidget*>(Ui().BBok), static_cast<QWidget*>(Ui().PageC1),
                       static_cast<QWidget*>(Ui().BBprimenit)})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
}

TEST_F(EditorTest, OkWhileOpenOnAHeaderVariable)
{
    remote_.running = true;
    Show("[Position]\ntransmit=1\n[contrl]\nHSend1=old\n");
    Ui().PageC1->setCurrentWidget(Ui().TabSheet2);
    DoubleClick(Ui().EH1);
    ASSERT_TRUE(editor()->isVisible());
    TypeAtEnd(" and new");
    timeline_.events.clear();
    ClickAt(layout::kOkPoint);

    // The header movie receives the text from before the commit, while the ini gets the edited
    // text; like Quit, OK then locks the panel and starts TimerExit.
    EXPECT_EQ(Ui().SFlash1->player().GetVariable("HSend1"), "old")
        << "the header movie gets the text from before the commit";
    EXPECT_EQ(Ui().SFlash1->player().GetVariable("Okk"), "true");
    EXPECT_EQ(IniValue("contrl", "HSend1"), "old and new") << "the file gets the edited one";
    EXPECT_FALSE(editor()->isVisible());
    EXPECT_FALSE(Ui().FRW11->isEnabled()) << "OK leaves everything locked until it closes";
    EXPECT_FALSE(Ui().BBok->isEnabled());
    EXPECT_EQ(timeline_.Pauses(), (std::vector<unsigned>{0, 100, 90, 57, 57, 57}));
    EXPECT_TRUE(Ui().TimerExit->isActive());
}

// A store that fails while the editor is open: the text is in its field, and the editor and the
// page are usable again, for OK and for Apply, and the next opening takes typing.
TEST_F(EditorTest, AStoreThatFailsLeavesTheEditorUsable)
{
    for (const QPoint button : {layout::kOkPoint, layout::kApplyPoint}) {
        // The button's x is traced so that a failure tells OK from Apply.
        SCOPED_TRACE(button.x());
        // Each pass resets the form and removes the ini so that both buttons start from the same
        // state.
        form_.reset();
        std::filesystem::remove_all(IniPath());
        Show("[vars]\nCheckVbbb=1\n");
        DoubleClick(Ui().Rows[2].Message);
        ASSERT_TRUE(editor()->isVisible());
        TypeAtEnd("feed the cat");
        // A folder where the file belongs: no write can replace it, whoever runs the test.
        std::filesystem::remove(IniPath());
        std::filesystem::create_directories(IniPath());
        dialogs_.boxes.clear();
        ClickAt(button);

        ASSERT_EQ(dialogs_.boxes.size(), 1u);
        // The failure shows one box naming the path, while the typed text stays in its edit and
        // the editor and pages are usable again.
        EXPECT_EQ(dialogs_.boxes[0].text, "Unable to write to " + IniPath().string());
        EXPECT_EQ(Ui().Rows[2].Message->text(), "feed the cat") << "the text is not lost";
        ExpectClosedAndUsable("after the failed store");
        EXPECT_TRUE(Ui().FRW11->isEnabled());
        EXPECT_TRUE(Ui().BBok->isEnabled());

        // The reopened editor takes typing, and " twice" is appended to the text that was kept.
        DoubleClick(Ui().Rows[2].Message);
        ASSERT_TRUE(editor()->isVisible());
        EXPECT_TRUE(editor()->isEnabled());
        TypeAtEnd(" twice");
        EXPECT_EQ(editor()->toPlainText(), "feed the cat twice");
        // Removing the folder lets the next pass write its ini file again.
        std::filesystem::remove_all(IniPath());
    }
}

} // namespace
} // namespace zentrik::panel::testing
