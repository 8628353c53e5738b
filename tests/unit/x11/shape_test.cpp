/*
 * Tests OpaqueRegion, which keeps the pixels of an image that are above an alpha threshold and not
 * lime, and tests the bounding shape of a window as the screen shows it. The image tests cover
 * formats, thresholds, an antialiased ellipse with a lime hole, and empty input. The screen test
 * shapes a red square to a circle, with and without a compositor, and reads its corners and middle
 * from screenshots. A sanity test checks that the root shows XDesktop's background colour.
 */
#include "platform/x11/desktop.h"
#include "x_fixture.h"

#include <QImage>
#include <QPainterPath>

namespace zentrik::testing {
namespace {

using zentrik::x11::OpaqueRegion;

// --- OpaqueRegion: pure image work --------------------------------------------------------

QImage Canvas(QImage::Format format, QColor fill, int w = 8, int h = 4)
{
    QImage image(w, h, format);
    image.fill(fill);
    return image;
}

TEST(OpaqueRegion, DropsTransparentAndLimePixelsInBothFormats)
{
    // Each case sets one pixel at (3, 2) on a see-through background and says whether that pixel
    // alone belongs in the region.
    struct Case {
        const char* name;
        QImage::Format format;
        QColor pixel;
        int threshold;
        bool visible;
    };
    // Alpha must be strictly above the threshold: 40 at threshold 40 is dropped and 41 is kept.
    // Half-transparent lime is dropped like opaque lime, while half red at threshold 0 is kept.
    const Case cases[] = {
        {"opaque red", QImage::Format_ARGB32, QColor(255, 0, 0), 0, true},
        {"transparent", QImage::Format_ARGB32, QColor(0, 0, 0, 0), 0, false},
        {"alpha at threshold", QImage::Format_ARGB32, QColor(255, 0, 0, 40), 40, false},
        {"alpha above threshold", QImage::Format_ARGB32, QColor(255, 0, 0, 41), 40, true},
        {"opaque lime", QImage::Format_ARGB32, QColor(0, 255, 0), 0, false},
        {"nearly lime", QImage::Format_ARGB32, QColor(0, 254, 0), 0, true},
        {"premultiplied lime", QImage::Format_ARGB32_Premultiplied, QColor(0, 255, 0), 0, false},
        {"premultiplied half lime", QImage::Format_ARGB32_Premultiplied, QColor(0, 255, 0, 128), 0,
         false},
        {"premultiplied half red", QImage::Format_ARGB32_Premultiplied, QColor(255, 0, 0, 128), 0,
         true},
        {"rgb32 lime", QImage::Format_RGB32, QColor(0, 255, 0), 0, false},
        {"rgb888 converted", QImage::Format_RGB888, QColor(10, 20, 30), 0, true},
    };
    for (const Case& c : cases) {
        // Without alpha, lime is the only way for the background to be see-through.
        const bool hasAlpha = QImage(1, 1, c.format).hasAlphaChannel();
        QImage image = Canvas(c.format, hasAlpha ? QColor(Qt::transparent) : QColor(0, 255, 0));
        image.setPixelColor(3, 2, c.pixel);
        QRegion region = OpaqueRegion(image, c.threshold);
        EXPECT_EQ(region.contains(QPoint(3, 2)), c.visible) << c.name;
        EXPECT_EQ(region.rectCount() == 0, !c.visible) << c.name << ": only that pixel may count";
    }
}

TEST(OpaqueRegion, EqualsPixelByPixelRegionForAnEllipseWithAHole)
{
    QImage image(61, 47, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::red);
        p.drawEllipse(QRectF(0, 0, 61, 47));
        // Source mode writes the lime rectangle as given, replacing the red under it instead of
        // blending over it.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(QRect(25, 20, 10, 6), QColor(0, 255, 0)); // a keyed-out window in the dial
    }
    // The reference region is built pixel by pixel with the rule expected at threshold 128: alpha
    // above 128, and not lime once alpha is forced to full.
    QRegion expected;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            QRgb p = image.pixel(x, y);
            if (qAlpha(p) > 128 && (p | 0xff000000) != 0xff00ff00)
                expected += QRect(x, y, 1, 1);
        }
    }
    QRegion got = OpaqueRegion(image, 128);
    // The symmetric difference is empty only when both regions cover the same pixels, however each
    // splits them into rectangles.
    EXPECT_TRUE((got ^ expected).isEmpty());
    // (0, 0) is outside the ellipse, (30, 23) is inside the lime hole at 25..34 by 20..25, and
    // (30, 10) is red above the hole.
    EXPECT_FALSE(got.contains(QPoint(0, 0)));
    EXPECT_FALSE(got.contains(QPoint(30, 23)));
    EXPECT_TRUE(got.contains(QPoint(30, 10)));
    // Row merging keeps it far below one rectangle per visible pixel row run.
    EXPECT_LT(got.rectCount(), image.height() * 2 + 10);
}

TEST(OpaqueRegion, EmptyAndFullyTransparentImagesGiveEmptyRegions)
{
    EXPECT_TRUE(OpaqueRegion(QImage(), 0).isEmpty());
    EXPECT_TRUE(OpaqueRegion(Canvas(QImage::Format_ARGB32, Qt::transparent), 0).isEmpty());
    // A fully opaque canvas gives one rectangle covering all 8 by 4 pixels.
    EXPECT_EQ(OpaqueRegion(Canvas(QImage::Format_ARGB32, Qt::red), 0), QRegion(0, 0, 8, 4));
}

// --- the shape on screen ----------------------------------------------------------------

class BoundingShapeTest : public ::testing::TestWithParam<bool> {};

// A red square shaped to a circle: its corners must show the desktop, its middle red, with or
// without a compositor.
TEST_P(BoundingShapeTest, CornersShowTheDesktop)
{
    // When the parameter is true a compositor is started here and stopped at the end.
    const bool compositor = GetParam();
    if (compositor) {
        ASSERT_TRUE(Desktop()->StartCompositor());
    }
    ColourWindow face(Qt::red, kFaceFlags);
    const QRect at(300, 200, 120, 120);
    ASSERT_TRUE(ShowAt(&face, at));
    // An ellipse inscribed in the 120 by 120 window leaves its four corners outside the shape.
    ASSERT_TRUE(zentrik::x11::SetBoundingShape(&face, QRegion(0, 0, 120, 120, QRegion::Ellipse)));
    face.requestUpdate();

    // The desktop as the screen shows it elsewhere: a compositor paints the wallpaper itself.
    const QRgb red = 0xff0000;
    bool ok = PumpUntil([&] {
        QImage shot = Desktop()->Screenshot();
        // (5, 700) is away from the window, so it gives whatever the desktop shows there.
        const QRgb desktop = PixelAt(shot, 5, 700);
        // (302, 202) and (417, 317) are inside the window's corners (300..419 by 200..319) but
        // outside the ellipse, so they must match the desktop.
        return !shot.isNull() && PixelAt(shot, 360, 260) == red && desktop != red
               && PixelAt(shot, 302, 202) == desktop && PixelAt(shot, 417, 317) == desktop;
    });
    QImage shot = Desktop()->Screenshot();
    EXPECT_TRUE(ok) << std::hex << "middle " << PixelAt(shot, 360, 260) << " corner "
                    << PixelAt(shot, 302, 202) << " desktop " << PixelAt(shot, 5, 700);

    // Clearing the shape must bring the corner back to red.
    ASSERT_TRUE(zentrik::x11::ClearBoundingShape(&face));
    EXPECT_TRUE(PumpUntil([&] { return PixelAt(Desktop()->Screenshot(), 302, 202) == red; }));
    if (compositor)
        Desktop()->StopCompositor();
}

// The name generator gives the two instances readable suffixes instead of 0 and 1.
INSTANTIATE_TEST_SUITE_P(WithAndWithoutCompositor, BoundingShapeTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "picom" : "bare"; });

} // namespace
} // namespace zentrik::testing

namespace zentrik::testing {
namespace {
TEST(XDesktopSanity, RootShowsTheBackgroundColour)
{
    QImage shot = Desktop()->Screenshot();
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(PixelAt(shot, 5, 5), XDesktop::kBackground) << std::hex << PixelAt(shot, 5, 5);
}
} // namespace
} // namespace zentrik::testing
