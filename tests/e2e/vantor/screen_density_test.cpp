// The face on a screen at the usual density and at twice the density, whether the user asked Qt for it
// (QT_SCALE_FACTOR=2) or the desktop says so (Xft.dpi: 192): at twice its size, at the place the
// settings give in the desktop's units, and drawn at the device's resolution. The pixels are
// compared with what zentrik-skin renders at the same device size, and against the same skin
// drawn at its own size and blown up, which is what a blurry face would look like.
#include "vantor_fixture.h"

#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <thread>

namespace zentrik::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kLeft = 200, kTop = 100, kSide = 116;

// The mean absolute difference of the colour channels, 0..1, over the middle of both images
// (the dial: opaque, away from the edges a shaped window cuts).
double MeanDifference(const QImage& a, const QImage& b)
{
    const int side = a.width() * 5 / 8;
    const QRect middle((a.width() - side) / 2, (a.height() - side) / 2, side, side);
    const QImage x = a.copy(middle).convertToFormat(QImage::Format_RGB32);
    const QImage y = b.copy(middle).convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < side; ++row)
        for (int col = 0; col < side; ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q))
                   + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * 255.0 * side * side);
}

// A rendered face laid on the desktop's colour, as the shaped window shows it.
QImage OnBackground(const QImage& rendered)
{
    QImage out(rendered.size(), QImage::Format_RGB32);
    out.fill(QColor::fromRgb(XDesktop::kBackground));
    QPainter(&out).drawImage(0, 0, rendered);
    return out;
}

std::string LocalTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &tm);
    return text;
}

struct Density {
    const char* name;
    int scale;
    std::vector<std::string> env;
    const char* resources; // for the X server's resource database; none when empty
};

void PrintTo(const Density& density, std::ostream* out)
{
    *out << density.name;
}

class ScreenDensity : public VantorE2E, public ::testing::WithParamInterface<Density> {
protected:
    QImage Render(const std::string& time, int side)
    {
        const fs::path png = root_ / ("render-" + std::to_string(side) + ".png");
        const RunResult r = testing::Run(
            {(app_ / "zentrik-skin").string(), "render", (app_ / "Clk" / "Clock1.ksn").string(),
             png.string(), "--size", std::to_string(side) + "x" + std::to_string(side), "--time",
             time, "--seconds", "off", "--date", ""},
            Env());
        EXPECT_EQ(r.exitCode, 0) << r.out;
        return QImage(QString::fromStdString(png.string()));
    }
};

TEST_P(ScreenDensity, TheFaceIsAtItsPlaceInTheDesktopsUnitsAndDrawnAtTheDevicesResolution)
{
    CopyStaged("zentrik-skin");
    WriteIni("[Position]\r\nCX=" + std::to_string(kLeft) + "\r\nCY=" + std::to_string(kTop)
             + "\r\nCW=" + std::to_string(kSide) + "\r\nCH=" + std::to_string(kSide)
             + "\r\n[Main]\r\nSec=0\r\nDate=0\r\nClk=" + (app_ / "Clk" / "Clock1.ksn").string()
             + "\r\n");
    if (*GetParam().resources) {
        const fs::path resources = root_ / "resources";
        std::ofstream(resources) << GetParam().resources << "\n";
        ASSERT_EQ(XRun(*desktop_, {"xrdb", "-merge", resources.string()}).exitCode, 0);
    }
    Child clock = StartVantor(true, GetParam().env);
    const unsigned long face = FaceWindow(clock.Pid());
    ASSERT_NE(face, 0u);
    const int scale = GetParam().scale;
    const QRect expected(scale * kLeft, scale * kTop, scale * kSide, scale * kSide);
    EXPECT_TRUE(WaitFor([&] { return Geometry(face) == expected; }, 5s))
        << "the face is at " << Geometry(face).x() << "," << Geometry(face).y() << " "
        << Geometry(face).width() << "x" << Geometry(face).height();

    // The face as it shows a whole second, once the skin has loaded and the hands were set (a
    // busy machine may take a few seconds): taken again until it shows the time, or time is up.
    QImage shown;
    std::string time;
    double sharp = 1;
    for (auto until = std::chrono::steady_clock::now() + 15s;
         sharp >= 0.01 && std::chrono::steady_clock::now() < until;) {
        std::this_thread::sleep_for(300ms);
        const std::string before = LocalTime();
        const QImage picture = desktop_->Screenshot().copy(expected);
        if (LocalTime() != before)
            continue;
        shown = picture;
        time = before;
        sharp = MeanDifference(shown, OnBackground(Render(time, scale * kSide)));
    }
    ASSERT_FALSE(time.empty()) << "no screenshot within one second";
    EXPECT_LT(sharp, 0.01) << "the face differs from the skin drawn at " << scale * kSide << " px";
    double blurry = 1;
    if (scale > 1) {
        blurry = MeanDifference(
            shown, OnBackground(Render(time, kSide)
                                    .scaled(scale * kSide, scale * kSide, Qt::IgnoreAspectRatio,
                                            Qt::SmoothTransformation)));
        EXPECT_LT(sharp * 4, blurry)
            << "the face looks like the skin drawn at " << kSide << " px and blown up (" << sharp
            << " against " << blurry << ")";
    }
    std::printf("difference from the face drawn at the device's size %.4f", sharp);
    if (scale > 1)
        std::printf(", from the blown-up one %.4f", blurry);
    std::printf("\n");
    if (HasFailure())
        shown.save(QString::fromStdString((root_ / "face.png").string()));
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenDensity,
                         ::testing::Values(Density{"Normal", 1, {}, ""},
                                           Density{"ScaleFactor", 2, {"QT_SCALE_FACTOR=2"}, ""},
                                           Density{"XftDpi", 2, {}, "Xft.dpi: 192"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zentrik::testing
