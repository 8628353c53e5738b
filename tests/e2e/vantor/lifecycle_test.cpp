// Start, single instance, placement and close of the clock, seen from outside.
#include "vantor_fixture.h"

#include <QString>

#include <fstream>
#include <iterator>
#include <thread>

namespace zentrik::testing {
namespace {

class Lifecycle : public VantorE2E {
protected:
    std::string ReadAtomTable() const
    {
        std::ifstream in(runtime_ / "zentrik" / "atoms");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool HasMarker() const
    {
        return QString::fromStdString(ReadAtomTable())
            .contains("Vantor=Ksn12", Qt::CaseInsensitive);
    }
};

TEST_F(Lifecycle, SecondStartEndsAtOnceWithZeroAndTheFirstRunsOn)
{
    Child first = StartVantor();
    const unsigned long face = FaceWindow(first.Pid());

    Child second = StartVantor(false);
    std::optional<int> code = second.Wait(5s);
    ASSERT_TRUE(code.has_value()) << "the second clock is still running";
    EXPECT_EQ(*code, 0);

    EXPECT_TRUE(first.Running());
    EXPECT_EQ(Msg({"pid", kFormClass, kCaption}).out, std::to_string(first.Pid()) + "\n");
    EXPECT_EQ(FaceWindow(first.Pid()), face);
    EXPECT_FALSE(std::filesystem::exists(IniPath())) << "the second start wrote nothing either";
}

TEST_F(Lifecycle, NoSettingsFileGivesTheDefaultFaceAndTheFirstSaveIsTheCloseAndANewStartWorks)
{
    Child clock = StartVantor();
    const QRect face = Geometry(FaceWindow(clock.Pid()));
    EXPECT_EQ(face, QRect(XDesktop::kWidth - 230, 0, 116, 116));
    EXPECT_FALSE(std::filesystem::exists(IniPath())) << "nothing is written before the first save";
    EXPECT_TRUE(HasMarker()) << ReadAtomTable();

    ASSERT_EQ(Msg({"close", kFormClass, kCaption}).exitCode, 0);
    std::optional<int> code = clock.Wait(10s);
    ASSERT_TRUE(code.has_value()) << "the clock did not end after WM_CLOSE";
    EXPECT_EQ(*code, 0);
    EXPECT_EQ(IniValue("Position", "CX"), std::to_string(XDesktop::kWidth - 230));
    EXPECT_EQ(IniValue("Position", "CY"), "0");
    EXPECT_EQ(IniValue("Position", "CW"), "116");
    EXPECT_EQ(IniValue("Position", "CH"), "116");
    EXPECT_EQ(IniValue("Main", "Opacity"), "") << "a close writes only the position";
    EXPECT_NE(Msg({"pid", kFormClass, kCaption}).exitCode, 0) << "the command form is gone";
    // The clock deleted its single-instance marker from the session's atom table.
    EXPECT_FALSE(HasMarker()) << ReadAtomTable();

    // The marker of a running clock went with it: a new start comes up at once.
    Child again = StartVantor();
    EXPECT_TRUE(again.Running());
}

TEST_F(Lifecycle, StoredPositionAndSizePlaceTheFace)
{
    WriteIni("[Position]\r\nCX=210\r\nCY=145\r\nCW=160\r\nCH=130\r\n");
    Child clock = StartVantor();
    EXPECT_EQ(Geometry(FaceWindow(clock.Pid())), QRect(210, 145, 160, 130));
}

// The kernel's high-water mark of the process's resident memory, in MiB; -1 when unknown.
long PeakMemoryMiB(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6)) / 1024;
    return -1;
}

// A face of 16000 pixels a side in the settings: the face is the screen's size and no larger,
// the clock's memory stays far from the gigabytes such a window would take, the log says so
// once, and the frame of position/size mode cannot be sized past the screen either.
TEST_F(Lifecycle, AFaceLargerThanTheScreenIsBoundedToTheScreen)
{
    WriteIni("[Position]\r\nCX=0\r\nCY=0\r\nCW=16000\r\nCH=16000\r\n");
    Child clock = StartVantor();
    const unsigned long face = FaceWindow(clock.Pid());
    ASSERT_NE(face, 0u);
    EXPECT_EQ(Geometry(face).size(), QSize(XDesktop::kWidth, XDesktop::kHeight));
    // That the memory stays low takes a bounded wait: a few of the face's paints.
    std::this_thread::sleep_for(2s);
    const long peak = PeakMemoryMiB(clock.Pid());
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, 400) << "MiB at the most";

    ASSERT_EQ(Press("Set Pos/Size").exitCode, 0);
    const unsigned long framed = FramedFace(clock.Pid());
    ASSERT_NE(framed, 0u) << "no frame in position/size mode";
    XRun(*desktop_, {"xdotool", "windowsize", std::to_string(framed), "5000", "4000"});
    // That it does not grow past the screen takes a bounded wait, counted from the request.
    std::this_thread::sleep_for(1s);
    const QRect sized = Geometry(framed);
    EXPECT_LE(sized.width(), XDesktop::kWidth);
    EXPECT_LE(sized.height(), XDesktop::kHeight);

    std::ifstream out(root_ / "vantor.out");
    int said = 0;
    for (std::string line; std::getline(out, line);)
        said += line.find("larger than the screen") != std::string::npos ? 1 : 0;
    EXPECT_EQ(said, 1);
}

// Apply, UnLoadApp and a WM_CLOSE from position/size mode first return the face to top-screen
// mode: the position written is that of the frameless face, its outer corner where the framed
// one had it and the inner size the user gave it.
class SavedPosition : public VantorE2E, public ::testing::WithParamInterface<std::string> {};

TEST_P(SavedPosition, AfterASpellInPositionSizeModeTheFramelessFaceIsWritten)
{
    WriteIni("[Position]\r\nCX=400\r\nCY=300\r\nCW=116\r\nCH=116\r\n");
    Child clock = StartVantor();
    ASSERT_EQ(Press("Set Pos/Size").exitCode, 0);
    const unsigned long face = FramedFace(clock.Pid());
    ASSERT_NE(face, 0u) << "no frame in position/size mode";
    // The user sizes the face.
    XRun(*desktop_, {"xdotool", "windowsize", std::to_string(face), "150", "100"});
    ASSERT_TRUE(WaitFor([&] { return Geometry(face).size() == QSize(150, 100); }, 5s))
        << Geometry(face).width() << "x" << Geometry(face).height();

    const std::string way = GetParam();
    if (way == "close")
        ASSERT_EQ(Msg({"close", kFormClass, kCaption}).exitCode, 0);
    else
        ASSERT_EQ(Press(way).exitCode, 0);
    if (way != "Apply") {
        ASSERT_TRUE(clock.Wait(10s).has_value()) << "the clock did not end";
    }
    EXPECT_TRUE(WaitFor([&] { return IniValue("Position", "CW") == "150"; }, 5s))
        << "CW=" << IniValue("Position", "CW");
    EXPECT_EQ(IniValue("Position", "CX"), "400");
    EXPECT_EQ(IniValue("Position", "CY"), "300");
    EXPECT_EQ(IniValue("Position", "CH"), "100");
    if (way == "Apply") {
        EXPECT_TRUE(WaitFor(
            [&] { return Geometry(FaceWindow(clock.Pid())) == QRect(400, 300, 150, 100); }, 5s))
            << "the face is back in top-screen mode where it was written";
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, SavedPosition, ::testing::Values("Apply", "UnLoadApp", "close"));

} // namespace
} // namespace zentrik::testing
