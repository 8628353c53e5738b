// The start-up load (every key set, and the defaults without a file), the full store (every key
// in its order, blanks as empty values, the default skin), a failed write, the exit store, and
// what the stores keep: values the panel cannot show, quoted commands and messages.
#include "panel_fixture.h"

#include "panel/core/settings_io.h"
#include "panel/widgets/date_picker.h"
#include "panel/widgets/file_edit.h"
#include "panel/widgets/spin_edit.h"
#include "platform/session/atoms.h"
#include "platform_helper.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTimeEdit>

#include <fstream>
#include <regex>

namespace zentrik::panel::testing {
namespace {

namespace fs = std::filesystem;

// Sets every key the load reads, most of them to values other than the defaults checked in
// WithoutAFileThePanelsDefaultsApply, so a value that reaches its control can be told apart from a
// default.
const char* const kEveryKey = R"([Main]
Opacity=200
Clk=/skins/Mine.ksn
Date=1
Sec=0
QQQ=0
[contrl]
CheckWin=1
Edelay=700
Sobj=object
Set1=first
Set2=second
HSend1=h one
HSend2=h two
HSend3=h three
BpClk=0
[vars]
CheckVaaa=0
CheckVbbb=1
CheckVccc=0
CheckVddd=1
CheckAdd1=0
CheckAdd2=1
CheckAdd3=0
CheckAdd4=1
TimeVaaa=13:45
TimeVbbb=1:05
TimeVccc=23:59
TimeVddd=06:30
DateVaaa=061924
DateVbbb=
DateVccc=123125
DateVddd=010226
VVaaa=message aaa
VVbbb=message bbb
VVccc=message ccc
VVddd=message ddd
[direct]
XDirect=/files/x
YDirect=/files/y
ZDirect=/files/z
ZZDirect=/files/zz
[Position]
X=100
Y=50
W=700
H=400
transmit=1
AddExec=/bin/sounder
[captions]
FOpen3=f3
FOpen2=f2
FOpen1=f1
FOpen=f0
cap1=c1
cap2=c2
cap3=c3
cap4=c4
add=Sound
when=At
PosSize=Where
SetPos=Place it
EndSetPos=Done
ShowDate=Date too
ShowSeconds=Seconds too
Opacity=Alpha
BeepBttns=Chirp
Termination=End
ClockSkins=Skins
)";

using SettingsLoad = PanelTest;

TEST_F(SettingsLoad, EveryKeyReachesItsControl)
{
    WriteIni(kEveryKey);
    TWinT1& f = MakeForm();
    TWinT1Controls& u = Ui();

    EXPECT_EQ(f.state().Opacity, 200);
    // The opacity reaches both the state and the edit box as text.
    EXPECT_EQ(u.Edit1->text(), "200");
    EXPECT_TRUE(u.CheckWin->isChecked());
    EXPECT_EQ(u.SpinEditEDelay->value(), 700);
    EXPECT_EQ(u.ESobj->text(), "object");
    EXPECT_EQ(u.ESet1->text(), "first");
    EXPECT_EQ(u.ESet2->text(), "second");
    EXPECT_EQ(u.EH1->text(), "h one");
    EXPECT_EQ(u.EH2->text(), "h two");
    EXPECT_EQ(u.EH3->text(), "h three");
    EXPECT_FALSE(u.CheckBoxBEEP->isChecked());
    EXPECT_TRUE(u.ShowDate->isChecked());
    EXPECT_FALSE(u.ShowSec->isChecked());
    EXPECT_TRUE(f.state().DateSupport) << "QQQ=0: the skin cannot show the date";
    EXPECT_EQ(u.EStrtMuv->text(), "/skins/Mine.ksn");
    EXPECT_EQ(u.EopenAdd->text(), "/bin/sounder");
    // transmit=1 shows the second tab, which is hidden by default.
    EXPECT_TRUE(u.PageC1->isTabVisible(1));

    // Rows top down: slot Vddd, Vccc, Vbbb, Vaaa, with the dates of the opposite slots.
    struct Row {
        bool armed, beep;
        QTime time;
        const char* date;
        const char* message;
        const char* file;
    };
    // Row 1 is slot ddd (CheckVddd=1, TimeVddd=06:30, ZZDirect) but takes DateVaaa=061924. Row 2
    // pairs slot ccc with the blank DateVbbb, so its date string is empty.
    const Row rows[4] = {
        {true, true, QTime(6, 30), "061924", "message ddd", "/files/zz"},
        {false, false, QTime(23, 59), "", "message ccc", "/files/z"},
        {true, true, QTime(1, 5), "123125", "message bbb", "/files/y"},
        {false, false, QTime(13, 45), "010226", "message aaa", "/files/x"},
    };
    for (int i = 0; i < 4; ++i) {
        // Each failure names its row.
        SCOPED_TRACE("row " + std::to_string(i + 1));
        const AlarmRowControls& r = u.Rows[static_cast<std::size_t>(i)];
        EXPECT_EQ(r.Check->isChecked(), rows[i].armed);
        EXPECT_EQ(r.Beep->isChecked(), rows[i].beep);
        EXPECT_EQ(r.Time->time(), rows[i].time);
        EXPECT_EQ(r.Time->isEnabled(), rows[i].armed) << "the time picker follows its switch";
        EXPECT_EQ(f.state().DateStrings[static_cast<std::size_t>(i)], rows[i].date);
        EXPECT_EQ(r.Message->text(), rows[i].message);
        EXPECT_EQ(r.File->text(), rows[i].file);
    }

    // Pairs of object name and caption value, following the [captions] keys: FOpen3 goes to
    // LFopen3, add goes to STadd, and so on.
    const std::pair<const char*, const char*> captions[] = {
        {"LFopen3", "f3"},         {"LFopen2", "f2"},         {"LFopen1", "f1"},
        {"LFopen", "f0"},          {"LCap1", "c1"},           {"LCap2", "c2"},
        {"LCap3", "c3"},           {"LCap4", "c4"},           {"STadd", "Sound"},
        {"LWhen", "At"},           {"StaticText1", "Where"},  {"Button1", "Place it"},
        {"Button2", "Done"},       {"ShowDate", "Date too"},  {"ShowSec", "Seconds too"},
        {"Label1", "Alpha"},       {"CheckBoxBEEP", "Chirp"}, {"StaticText6", "End"},
        {"LabelStrtMuv", "Skins"},
    };
    for (const auto& [name, text] : captions) {
        QWidget* w = f.findChild<QWidget*>(name);
        ASSERT_NE(w, nullptr) << name;
        QString shown;
        // Only labels and buttons are read; for any other widget `shown` stays empty and the check
        // fails.
        if (auto* label = qobject_cast<QLabel*>(w))
            shown = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            shown = button->text();
        EXPECT_EQ(shown, text) << name;
    }

    // The size constraints: the width always 636, the height within 446..453.
    EXPECT_EQ(f.state().OuterSize, (WindowSize{636, 446}));
    // X and Y are placed as stored, while W=700 and H=400 are pulled into the limits, to 636 and
    // up to 446.
    EXPECT_EQ(f.pos(), QPoint(100, 50));
}

TEST_F(SettingsLoad, WithoutAFileThePanelsDefaultsApply)
{
    TWinT1& f = MakeForm();
    TWinT1Controls& u = Ui();
    // The default time of each row, top down.
    const QTime times[4] = {QTime(7, 0), QTime(7, 0), QTime(21, 0), QTime(12, 0)};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE("row " + std::to_string(i + 1));
        EXPECT_TRUE(u.Rows[i].Check->isChecked());
        EXPECT_TRUE(u.Rows[i].Beep->isChecked());
        EXPECT_EQ(u.Rows[i].Time->time(), times[i]);
        EXPECT_TRUE(u.Rows[i].Time->isEnabled());
        EXPECT_EQ(f.state().DateStrings[i], "");
        EXPECT_EQ(u.Rows[i].Message->text(), "");
    }
    EXPECT_EQ(f.state().Opacity, 120);
    EXPECT_EQ(u.Edit1->text(), "120");
    EXPECT_TRUE(u.ShowSec->isChecked());
    EXPECT_FALSE(u.ShowDate->isChecked());
    EXPECT_FALSE(f.state().DateSupport);
    EXPECT_TRUE(u.CheckBoxBEEP->isChecked());
    EXPECT_FALSE(u.CheckWin->isChecked());
    EXPECT_EQ(u.SpinEditEDelay->value(), 2100);
    // The default skin and the default sound program both lie in the program folder.
    EXPECT_EQ(u.EStrtMuv->text().toStdString(), (app_ / "Clk" / "Clock1.ksn").string());
    EXPECT_EQ(u.EopenAdd->text().toStdString(), (app_ / "Chimer").string());
    EXPECT_FALSE(u.PageC1->isTabVisible(1)) << "\"Addition \" is hidden without transmit";
    EXPECT_EQ(f.state().OuterSize, (WindowSize{636, 453})) << "639 x 454 constrained";
    // The default place when [Position] is absent.
    EXPECT_EQ(f.pos(), QPoint(12, 93));
    // Defaults read through the profile engine lose their trailing blanks.
    EXPECT_EQ(u.StaticText1->text(), "  Position/Size/Opacity");
    EXPECT_EQ(u.StaticText6->text(), "  Termination");
    EXPECT_EQ(u.Rows[0].FileCaption->text(), " Open");
    EXPECT_EQ(u.Rows[0].MessageCaption->text(), "Message");
    // Only the first row has a message caption by default.
    EXPECT_EQ(u.Rows[1].MessageCaption->text(), "");
    EXPECT_EQ(u.LWhen->text(), "When");
    EXPECT_EQ(u.STadd->text(), "Beep");
    EXPECT_FALSE(fs::exists(IniPath())) << "the load never creates the file";
}

TEST_F(SettingsLoad, ATimeThatDoesNotParseGivesTheRowsDefault)
{
    // Rows[0] reads TimeVddd and gets "later", which fails and gives 7:00. Rows[1] reads
    // TimeVccc=7:5. Rows[2] reads TimeVbbb=25:00, which is out of range and gives 21:00.
    WriteIni("[vars]\nTimeVddd=later\nTimeVbbb=25:00\nTimeVccc=7:5\n");
    MakeForm();
    EXPECT_EQ(Ui().Rows[0].Time->time(), QTime(7, 0));
    EXPECT_EQ(Ui().Rows[1].Time->time(), QTime(7, 5)) << "one-digit fields parse";
    EXPECT_EQ(Ui().Rows[2].Time->time(), QTime(21, 0));
}

// ---- the full store -----------------------------------------------------------------------

struct RecordingSink final : KeySink {
    void Write(settings::KeyRef key, const StoredValue& value) override
    {
        // Throws before recording, so `keys` holds exactly `failAt` entries. With failAt 10, the
        // eleventh key, vars/CheckVaaa, throws and leaves ten. The default of -1 never throws.
        if (failAt >= 0 && static_cast<int>(keys.size()) == failAt)
            throw platform::ProfileWriteError("/nowhere/Vantor.ini");
        keys.push_back(std::string(key.Section) + "/" + std::string(key.Name));
        values.push_back(value);
    }
    int failAt = -1;
    std::vector<std::string> keys;
    std::vector<StoredValue> values;
};

// The full store's order, as the panel's procedure lists it.
const std::vector<std::string> kFullStoreOrder = {
    "Main/Opacity",   "contrl/CheckWin", "contrl/Edelay",   "contrl/Sobj",      "contrl/Set1",
    "contrl/Set2",    "contrl/HSend1",   "contrl/HSend2",   "contrl/HSend3",    "contrl/BpClk",
    "vars/CheckVaaa", "vars/CheckVbbb",  "vars/CheckVccc",  "vars/CheckVddd",   "vars/CheckAdd1",
    "vars/CheckAdd2", "vars/CheckAdd3",  "vars/CheckAdd4",  "Main/Date",        "Main/Sec",
    "Main/QQQ",       "vars/TimeVaaa",   "vars/TimeVbbb",   "vars/TimeVccc",    "vars/TimeVddd",
    "vars/DateVaaa",  "vars/DateVbbb",   "vars/DateVccc",   "vars/DateVddd",    "vars/VVaaa",
    "vars/VVbbb",     "vars/VVccc",      "vars/VVddd",      "Main/Clk",         "direct/XDirect",
    "direct/YDirect", "direct/ZDirect",  "direct/ZZDirect", "Position/AddExec",
};

using FullStore = PanelTest;

TEST_F(FullStore, WritesEveryKeyInTheProceduresOrder)
{
    WriteIni(kEveryKey);
    TWinT1& f = MakeForm();
    // Ticking row 1's date makes the store format it from the control: the date 2027-03-04 becomes
    // "030427".
    Ui().Rows[0].Date->setChecked(true);
    Ui().Rows[0].Date->setDate(QDate(2027, 3, 4));
    RecordingSink sink;
    WriteFullStore(sink, f.CollectValues(), settings::Environment{app_, 0}, formats_);
    EXPECT_EQ(sink.keys, kFullStoreOrder);

    // The key must be present; the order check above already proves this.
    auto at = [&](const std::string& key) {
        const auto it = std::find(sink.keys.begin(), sink.keys.end(), key);
        return sink.values[static_cast<std::size_t>(it - sink.keys.begin())];
    };
    EXPECT_EQ(at("Main/Opacity"), StoredValue(200));
    EXPECT_EQ(at("vars/CheckVddd"), StoredValue(true));
    EXPECT_EQ(at("vars/CheckVaaa"), StoredValue(false));
    // Called directly, the store formats from the control, so the file's 1:05 comes back as 01:05.
    EXPECT_EQ(at("vars/TimeVbbb"), StoredValue(std::string("01:05"))) << "hh:mm, two digits";
    EXPECT_EQ(at("vars/DateVaaa"), StoredValue(std::string("030427"))) << "row 1's date";
    EXPECT_EQ(at("Main/QQQ"), StoredValue(true)) << "ShowDate is enabled until activation";
}

TEST_F(FullStore, TheFileHoldsEveryKeyWithEmptyValuesForBlanks)
{
    TWinT1& f = MakeForm();
    // Rows[2] is slot bbb, so the text lands in VVbbb.
    Ui().Rows[2].Message->setText("wake up");
    ASSERT_TRUE(f.FullStore());
    const std::vector<std::string> keys = IniKeys();
    for (const std::string& key : kFullStoreOrder)
        EXPECT_NE(std::find(keys.begin(), keys.end(), key), keys.end()) << key;
    // The store writes only its own keys, so the file created from scratch holds those and nothing
    // more.
    EXPECT_EQ(keys.size(), kFullStoreOrder.size()) << "nothing else: no captions, no window";
    EXPECT_EQ(IniValue("vars", "DateVaaa"), "") << "unticked dates are empty values";
    EXPECT_EQ(IniValue("vars", "VVddd"), "");
    EXPECT_EQ(IniValue("vars", "VVbbb"), "wake up");
    EXPECT_EQ(IniValue("direct", "ZZDirect"), "");
    // The defaults of rows 1 and 3, written in hh:mm form.
    EXPECT_EQ(IniValue("vars", "TimeVddd"), "07:00");
    EXPECT_EQ(IniValue("vars", "TimeVbbb"), "21:00");
    EXPECT_EQ(IniValue("contrl", "Edelay"), "2100");
    EXPECT_EQ(IniValue("contrl", "BpClk"), "1");
    EXPECT_TRUE(dialogs_.boxes.empty());
}

TEST_F(FullStore, AnEmptySkinPathIsStoredAsTheDefaultSkin)
{
    TWinT1& f = MakeForm();
    Ui().EStrtMuv->clear();
    ASSERT_TRUE(f.FullStore());
    EXPECT_EQ(IniValue("Main", "Clk"), (app_ / "Clk" / "Clock1.ksn").string());
    // And the next start shows it.
    form_.reset();
    MakeForm();
    EXPECT_EQ(Ui().EStrtMuv->text().toStdString(), (app_ / "Clk" / "Clock1.ksn").string());
}

TEST_F(FullStore, AFailedWriteStopsTheStoreAndSaysWhere)
{
    // A settings folder under a file can be made by nobody, root included.
    std::ofstream(root_ / "blocker") << "x";
    // Changed before MakeForm so that Services() and IniPath() both point at the blocked folder.
    settingsFolder_ = root_ / "blocker" / "Zentrik";
    TWinT1& f = MakeForm();
    EXPECT_FALSE(f.FullStore());
    ASSERT_EQ(dialogs_.boxes.size(), 1u);
    EXPECT_EQ(dialogs_.boxes[0].text, "Unable to write to " + IniPath().string());
    EXPECT_EQ(dialogs_.boxes[0].icon, BoxIcon::Error);

    // The keys before the failing one stay written; none after it is tried.
    RecordingSink sink;
    // Throwing at index 10 shows that the store stops at the first failure rather than going on.
    sink.failAt = 10;
    EXPECT_THROW(WriteFullStore(sink, f.CollectValues(), settings::Environment{app_, 0}, formats_),
                 platform::ProfileWriteError);
    EXPECT_EQ(sink.keys,
              std::vector<std::string>(kFullStoreOrder.begin(), kFullStoreOrder.begin() + 10));
}

// ---- the exit store -----------------------------------------------------------------------

using ExitStore = PanelTest;

TEST_F(ExitStore, WritesWindowAndDisplayKeysThenEndsQuietly)
{
    // The file already holds Opacity and H. In IniKeys those existing keys keep their places, and
    // Date, Sec, QQQ, X, Y and W are added after them in their sections.
    WriteIni("[Main]\nOpacity=155\n[Position]\nH=450\n");
    TWinT1& f = MakeForm();
    f.move(200, 150);
    Ui().ShowDate->setChecked(true);
    Ui().ShowSec->setChecked(false);
    // With ShowDate disabled, QQQ is written as 0, whereas at 611 an enabled ShowDate gave true.
    Ui().ShowDate->setEnabled(false);
    // The atom is set here so the check below can show that a successful exit removes it.
    platform::GlobalAddAtom("Halvik_OK");
    // A running remote lets the post from End Pos/Size reach the log.
    remote_.running = true;
    Ui().Button1->setEnabled(false); // the clock is in its position/size mode

    EXPECT_TRUE(f.FormDestroy());
    EXPECT_EQ(IniKeys(),
              (std::vector<std::string>{"Main/Opacity", "Main/Date", "Main/Sec", "Main/QQQ",
                                        "Position/H", "Position/X", "Position/Y", "Position/W"}));
    EXPECT_EQ(IniValue("Position", "X"), "200");
    EXPECT_EQ(IniValue("Position", "Y"), "150");
    EXPECT_EQ(IniValue("Position", "W"), "636");
    EXPECT_EQ(IniValue("Position", "H"), "450");
    EXPECT_EQ(IniValue("Main", "Date"), "1");
    EXPECT_EQ(IniValue("Main", "Sec"), "0");
    EXPECT_EQ(IniValue("Main", "QQQ"), "0");
    EXPECT_EQ(IniValue("Main", "Opacity"), "155");
    EXPECT_EQ(platform::GlobalFindAtom("Halvik_OK"), 0);
    // Unticked only after a successful write; AFailedWriteSkipsTheRest shows it stays ticked when
    // the write fails.
    EXPECT_FALSE(Ui().CheckBoxBEEP->isChecked());
    // End Pos/Size runs last, although its page may be disabled: the clock leaves its
    // position/size mode and Set Pos/Size is offered again.
    ASSERT_FALSE(remote_.log.empty());
    EXPECT_EQ(remote_.log.back(), "posted Set TopScreen");
    EXPECT_TRUE(Ui().Button1->isEnabled());

    RecordingSink sink;
    // Default ExitValues give the exit store's own key order, which differs from the file order
    // checked above.
    WriteExitStore(sink, ExitValues{});
    EXPECT_EQ(sink.keys,
              (std::vector<std::string>{"Position/X", "Position/Y", "Position/W", "Position/H",
                                        "Main/Date", "Main/Sec", "Main/QQQ", "Main/Opacity"}));
}

TEST_F(ExitStore, AFailedWriteSkipsTheRest)
{
    std::ofstream(root_ / "blocker") << "x";
    settingsFolder_ = root_ / "blocker" / "Zentrik";
    TWinT1& f = MakeForm();
    // Counts clicks of End Pos/Size, which the failed exit must not reach.
    QSignalSpy button2(Ui().Button2, &QPushButton::clicked);
    EXPECT_FALSE(f.FormDestroy());
    ASSERT_EQ(dialogs_.boxes.size(), 1u);
    EXPECT_EQ(dialogs_.boxes[0].text, "Unable to write to " + IniPath().string());
    EXPECT_TRUE(Ui().CheckBoxBEEP->isChecked());
    EXPECT_EQ(button2.count(), 0);
}

// ---- what the stores keep ------------------------------------------------------------------

// kEveryKey with values the panel cannot show: row 1's date does not parse, nor row 2's time;
// row 3's message is longer than a read gives; row 4's message has text after a NUL.
std::string Unshowable()
{
    std::string text = kEveryKey;
    // Replaces a whole "key=value" line; every key in kEveryKey follows a newline, since the text
    // opens with "[Main]".
    auto set = [&](const std::string& key, const std::string& value) {
        text = std::regex_replace(text, std::regex("\n" + key + "=[^\n]*\n"),
                                  "\n" + key + "=" + value + "\n");
    };
    set("DateVaaa", "13xx99");
    set("TimeVccc", "25:99");
    set("VVbbb", std::string(10000, 'm') + "END");
    set("VVaaa", std::string("wake\0up", 7));
    return text;
}

class StoreKeeps : public PanelTest {
protected:
    // Points the config home at the fixture's config folder, the parent of `settingsFolder_`, for
    // the life of the test.
    zentrik::testing::ScopedEnv config_{"XDG_CONFIG_HOME", (root_ / "config").string()};
};

TEST_F(StoreKeeps, WhatThePanelCannotShowSurvivesApplyAndFullStoreByteForByte)
{
    const std::string original = Unshowable();
    WriteIni(original);
    TWinT1& f = MakeForm();
    f.FormActivate();
    // What the controls make of it.
    EXPECT_FALSE(Ui().Rows[0].Date->isChecked());
    EXPECT_EQ(Ui().Rows[1].Time->time(), QTime(7, 0));
    // Row 3 shows only the first 2047 of the 10003 characters in the file.
    EXPECT_EQ(Ui().Rows[2].Message->text().size(), 2047);

    // Apply must also leave every unchanged value exactly as the file had it.
    Ui().BBprimenit->click();
    EXPECT_EQ(ReadIni(), original) << "Apply";
    ASSERT_TRUE(f.FullStore());
    EXPECT_EQ(ReadIni(), original) << "full store";
    // The exit store writes the window's place; everything else stays.
    f.move(30, 40);
    ASSERT_TRUE(f.FormDestroy());
    // The exit store moves X, while the values the panel cannot show stay as the file had them.
    EXPECT_EQ(IniValue("Position", "X"), "30");
    EXPECT_EQ(IniValue("vars", "DateVaaa"), "13xx99");
    EXPECT_EQ(IniValue("vars", "VVbbb"), std::string(10000, 'm') + "END");
}

TEST_F(StoreKeeps, AControlTheUserChangedWritesItsOwnValue)
{
    WriteIni(Unshowable());
    TWinT1& f = MakeForm();
    f.FormActivate();
    Ui().Rows[0].Date->setChecked(true);
    Ui().Rows[0].Date->setDate(QDate(2027, 3, 4));
    Ui().Rows[1].Time->setTime(QTime(8, 15));
    // The edit starts from the 2047 characters the control shows, so the stored value loses "END"
    // and ends in "!".
    Ui().Rows[2].Message->setText(Ui().Rows[2].Message->text() + "!");
    Ui().Rows[3].Message->setText("plain");
    Ui().Rows[3].Check->setChecked(true);
    Ui().ESobj->setText("other object");
    ASSERT_TRUE(f.FullStore());

    EXPECT_EQ(IniValue("vars", "DateVaaa"), "030427");
    EXPECT_EQ(IniValue("vars", "TimeVccc"), "08:15");
    EXPECT_EQ(IniValue("vars", "VVbbb"), std::string(2047, 'm') + "!")
        << "the user edited what the control showed";
    EXPECT_EQ(IniValue("vars", "VVaaa"), "plain");
    EXPECT_EQ(IniValue("vars", "CheckVaaa"), "1");
    EXPECT_EQ(IniValue("contrl", "Sobj"), "other object");
    // Untouched keys keep the file's spelling.
    EXPECT_EQ(IniValue("vars", "TimeVbbb"), "1:05");
    EXPECT_EQ(IniValue("vars", "DateVccc"), "123125");

    // A date the user clears is cleared.
    Ui().Rows[2].Date->setChecked(false);
    ASSERT_TRUE(f.FullStore());
    EXPECT_EQ(IniValue("vars", "DateVccc"), "");
}

TEST_F(StoreKeeps, QuotedCommandsAndMessagesKeepTheirQuotes)
{
    WriteIni("[vars]\nVVddd=\"\"Wake up!\"\"\n[direct]\nZZDirect=\"\"/opt/my player/play\" "
             "\"--loud\"\"\n[Position]\nAddExec=\"\"/opt/sounder\" \"-q\"\"\n");
    TWinT1& f = MakeForm();
    f.FormActivate();
    // On reading, the outer quote pair is dropped, so ""Wake up!"" shows as "Wake up!" in quotes.
    // Apply below writes the doubled form back unchanged.
    EXPECT_EQ(Ui().Rows[0].Message->text(), "\"Wake up!\"");
    EXPECT_EQ(Ui().Rows[0].File->text(), "\"/opt/my player/play\" \"--loud\"");
    EXPECT_EQ(Ui().EopenAdd->text(), "\"/opt/sounder\" \"-q\"");
    Ui().BBprimenit->click();
    EXPECT_EQ(IniValue("vars", "VVddd"), "\"\"Wake up!\"\"");
    EXPECT_EQ(IniValue("direct", "ZZDirect"), "\"\"/opt/my player/play\" \"--loud\"\"");
    EXPECT_EQ(IniValue("Position", "AddExec"), "\"\"/opt/sounder\" \"-q\"\"");

    // Typed by the user, they come back as typed.
    Ui().Rows[1].File->setText("\"/opt/tool\" \"arg one\"");
    Ui().Rows[1].Message->setText("'Tea'");
    Ui().EopenAdd->setText("\"/opt/other sounder\"");
    // Values typed with quotes survive a full store and a fresh load unchanged, next to the row
    // read from the file.
    ASSERT_TRUE(f.FullStore());
    form_.reset();
    MakeForm();
    EXPECT_EQ(Ui().Rows[1].File->text(), "\"/opt/tool\" \"arg one\"");
    EXPECT_EQ(Ui().Rows[1].Message->text(), "'Tea'");
    EXPECT_EQ(Ui().EopenAdd->text(), "\"/opt/other sounder\"");
    EXPECT_EQ(Ui().Rows[0].Message->text(), "\"Wake up!\"");
}

} // namespace
} // namespace zentrik::panel::testing
