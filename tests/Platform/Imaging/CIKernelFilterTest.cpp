/*
 * Renders small synthetic pictures through filters made by name, and through the caches that hold
 * their results, and compares pixels, extents and counts with what is expected. A filter test
 * hands a name and inputs to output(), which configures the filter through made() and returns its
 * output image; the test then draws that image with render() or through a new context, and reduces
 * the result with helpers such as largestDifference() or meanOf(). Image coordinates have y
 * pointing up while QImage rows run from the top down, so comparing a region with a larger render
 * needs its row offset flipped. The cache tests count builds and rendered pixels, so the order of
 * calls inside them is part of what they check.
 */
#include "Platform/Imaging/CIColor.h"
#include "Platform/Imaging/CIContext.h"
#include "Platform/Imaging/CIFilter.h"
#include "Platform/Imaging/CIFilterUtility.h"
#include "Platform/Imaging/CIGeometry.h"
#include "Platform/Imaging/CIImage.h"
#include "Platform/Imaging/CIRenderCache.h"
#include "Platform/Imaging/CITileCache.h"
#include "Platform/Imaging/CIVector.h"
#include "Platform/Imaging/CIViewScaling.h"

#include <QPainterPath>
#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <random>

using namespace platform;

namespace {

// A w × h picture of smooth and hard detail, opaque, from a fixed seed.
QImage detailPicture(int w, int h, unsigned seed = 7)
{
    // The C++ standard fixes the sequence of minstd_rand, so the same seed gives the same picture
    // with any standard library.
    std::minstd_rand random(seed);
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // Red is noise, green a ramp from 0 at the left to 255 at the right, and blue a checkerboard
    // of 5 × 5 cells holding 220 or 30. The divisor is held to at least 1, so a picture one pixel
    // wide does not divide by zero.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(
                x, y,
                qRgb(int(random() % 256), (x * 255) / std::max(1, w - 1), ((x / 5 + y / 5) & 1) ? 220 : 30));
    return image;
}

// The same detail in the middle of a uniform grey margin, wide enough that edge pixels never matter.
QImage paddedPicture(int w, int h, int margin)
{
    // A margin on each side adds twice its width: 40 × 30 with a margin of 30 becomes 100 × 90.
    QImage image(w + 2 * margin, h + 2 * margin, QImage::Format_ARGB32_Premultiplied);
    image.fill(qRgb(128, 128, 128));
    const QImage inner = detailPicture(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x + margin, y + margin, inner.pixel(x, y));
    return image;
}

// Draws through a newly made context each time, so no context carries over from one comparison to
// the next.
QImage renderWhole(const CIImage &image, const QRectF &rect)
{
    return CIContext().createCGImage(image, rect);
}

// Makes a filter, gives it its defaults and then the caller's values. The order matters:
// setDefaults() after the loop could overwrite what the test asked for.
std::shared_ptr<CIFilter> made(const QString &name, const CIImage &input, const QVariantMap &inputs = {})
{
    auto filter = CIFilter::filterWithName(name);
    EXPECT_TRUE(filter) << name.toStdString();
    // EXPECT_TRUE records a failure but lets the function go on, so the null filter has to be
    // caught here before it is dereferenced.
    if (!filter)
        return nullptr;
    filter->setDefaults();
    // A null input leaves the image key unset, which is how a test asks what a filter does without
    // an input image.
    if (!input.isNull())
        filter->setValue(QVariant::fromValue(input), kCIInputImageKey);
    for (auto it = inputs.cbegin(); it != inputs.cend(); ++it)
        filter->setValue(it.value(), it.key());
    return filter;
}

// Returns a null image when the filter can't be made, so callers can go on to check isNull()
// instead of handling a missing filter themselves.
CIImage output(const QString &name, const CIImage &input, const QVariantMap &inputs = {})
{
    auto filter = made(name, input, inputs);
    return filter ? filter->outputImage() : CIImage();
}

// The largest difference in any one channel of any one pixel, so a single wrong pixel can't be
// averaged away. Alpha counts like the colours.
int largestDifference(const QImage &a, const QImage &b)
{
    // No channel can differ by more than 255, so 1000 exceeds every tolerance used here and a
    // wrong size fails the comparison.
    if (a.size() != b.size())
        return 1000;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return largest;
}

// The shift picks the channel out of a QRgb: 0 is blue, 8 green, 16 red and 24 alpha.
double meanOf(const QImage &image, int shift)
{
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += (image.pixel(x, y) >> shift) & 0xff;
    // One factor is made a double before multiplying, so the pixel count is not computed in int.
    return sum / (double(image.width()) * image.height());
}

QVariant vec(double x, double y)
{
    return QVariant::fromValue(CIVector(x, y));
}

// Covers x from 10 to 70 and y from 20 to 60. Both the origin and the sides differ between the
// axes, so swapping x with y or taking the origin as zero shows up in the results.
const QRectF kExtent(10, 20, 60, 40);

// Built on the first call and then shared, so tests must treat it as read-only. Its picture has
// exactly the size of kExtent and is placed at the same origin.
CIImage fixture()
{
    static const CIImage image = CIImage::imageWithQImage(detailPicture(60, 40), QPoint(10, 20));
    return image;
}

} // namespace

// --- the table: every filter made by name, with its parameters, gives an output of its extent ---------

struct ExtentCase {
    const char *name;
    // Laid over the filter's defaults, so a row lists only the values it needs to differ or to pin
    // down.
    QVariantMap inputs;
    // The expected extent; an empty rectangle means the input's.
    QRectF extent;
    // When set, the test asks only that the output is infinite and doesn't look at the extent
    // field.
    bool infinite = false;
};

class TableFilterExtent : public ::testing::TestWithParam<ExtentCase> {};

TEST_P(TableFilterExtent, GivesAnOutputOfItsExtentThatRenders)
{
    const ExtentCase &c = GetParam();
    QVariantMap inputs = c.inputs;
    const CIImage gradient = CIImage::imageWithQImage(detailPicture(32, 8, 3));
    // The filter itself says whether it takes one of these images, so the table rows needn't carry
    // them. AMissingResourceImageLeavesTheInputUnchanged covers two of these filters without the
    // extra image.
    for (const char *key : {"inputGradientImage", "inputTexture"})
        if (CIFilter::filterWithName(QString::fromLatin1(c.name))
                ->inputKeys()
                .contains(QString::fromLatin1(key)))
            inputs.insert(QString::fromLatin1(key), QVariant::fromValue(gradient));
    const CIImage out = output(QString::fromLatin1(c.name), fixture(), inputs);
    ASSERT_FALSE(out.isNull()) << c.name;
    if (c.infinite) {
        EXPECT_TRUE(out.isInfinite());
    } else {
        // QRectF compares with a small tolerance, which the kaleidoscope row relies on because its
        // rectangle comes from square roots.
        EXPECT_EQ(out.extent(), c.extent.isEmpty() ? kExtent : c.extent) << c.name;
    }
    // The block lies inside the expected extent of every finite row, so one region serves the
    // whole table. Only its size is checked here; pixel values are left to the tests below.
    const QImage block = out.render(QRect(12, 22, 20, 10));
    ASSERT_FALSE(block.isNull());
    EXPECT_EQ(block.size(), QSize(20, 10));
}

// Two rows expect an extent other than the input's. For the kaleidoscope the farthest corner from
// (40, 30) is (70, 60), at hypot(30, 30) ≈ 42.43, so the square runs from about (-2.43, -12.43) to
// (82.43, 72.43). For the perspective transform it is the bounding box of the four target corners:
// x from 0 to 80 and y from 0 to 60.
INSTANTIATE_TEST_SUITE_P(
    EveryTableFilter, TableFilterExtent,
    ::testing::Values(
        ExtentCase{"CIExposureAdjust", {{"inputEV", 1.0}}, {}},
        ExtentCase{"CIColorControls", {{"inputSaturation", 0.2}}, {}},
        ExtentCase{"CIHueAdjust", {{"inputAngle", 1.0}}, {}}, ExtentCase{"CISharpenLuminance", {}, {}},
        ExtentCase{"CINoiseReduction", {}, {}},
        ExtentCase{
            "CIColorMonochrome", {{"inputColor", QVariant::fromValue(CIColor(0.58, 0.557, 0.553, 1.0))}}, {}},
        ExtentCase{"CISepiaTone", {}, {}}, ExtentCase{"CIColorInvert", {}, {}},
        ExtentCase{"CIColorMap", {}, {}}, ExtentCase{"CIColorPosterize", {}, {}},
        ExtentCase{"CILineOverlay",
                   {{"inputNRNoiseLevel", 0.0},
                    {"inputNRSharpness", 0.0},
                    {"inputContrast", 0.10661},
                    {"inputThreshold", 5.65032}},
                   {}},
        ExtentCase{"CIEdgeWork", {}, {}}, ExtentCase{"CIEdges", {}, {}}, ExtentCase{"CIBloom", {}, {}},
        ExtentCase{"CIGlassDistortion", {}, {}}, ExtentCase{"CIHexagonalPixellate", {}, {}},
        ExtentCase{"CIPointillize", {}, {}}, ExtentCase{"CICrystallize", {}, {}},
        ExtentCase{"CIDotScreen", {}, {}}, ExtentCase{"CILineScreen", {}, {}},
        ExtentCase{"CIHatchedScreen", {}, {}}, ExtentCase{"CICircularScreen", {}, {}},
        ExtentCase{"CICMYKHalftone", {}, {}}, ExtentCase{"CIOpTile", {{"inputCenter", vec(40, 40)}}, {}},
        // Every source lies as far from the centre as its pixel: the disc through the farthest corner.
        ExtentCase{"CIKaleidoscope",
                   {{"inputCenter", vec(40, 30)}},
                   QRectF(40 - std::hypot(30, 30), 30 - std::hypot(30, 30), 2 * std::hypot(30, 30),
                          2 * std::hypot(30, 30))},
        ExtentCase{"CIBumpDistortion", {{"inputScale", 0.5}, {"inputCenter", vec(40, 40)}}, {}},
        ExtentCase{"CICircleSplashDistortion", {{"inputCenter", vec(40, 40)}, {"inputRadius", 10.0}}, {}},
        ExtentCase{"CIPinchDistortion", {{"inputScale", 0.5}, {"inputCenter", vec(40, 40)}}, {}},
        ExtentCase{"CITwirlDistortion", {{"inputAngle", 3.14}, {"inputCenter", vec(40, 40)}}, {}},
        ExtentCase{"CIGaussianBlur", {{"inputRadius", 4.0}}, {}},
        ExtentCase{"CIBoxBlur", {{"inputRadius", 4.0}}, {}},
        ExtentCase{"CIMotionBlur", {{"inputRadius", 4.0}, {"inputAngle", 0.5}}, {}},
        ExtentCase{"CIZoomBlur", {{"inputCenter", vec(40, 40)}, {"inputAmount", 3.0}}, {}},
        // The input's corners go where the four corner inputs say.
        ExtentCase{"CIPerspectiveTransform",
                   {{"inputTopLeft", vec(0, 50)},
                    {"inputTopRight", vec(80, 60)},
                    {"inputBottomRight", vec(70, 5)},
                    {"inputBottomLeft", vec(5, 0)}},
                   QRectF(0, 0, 80, 60)},
        ExtentCase{"CIConstantColorGenerator", {}, {}, true}));

TEST(TableFilter, UnknownNamesGiveNoFilterAndNoImageInputGivesNoImage)
{
    EXPECT_FALSE(CIFilter::filterWithName(QStringLiteral("CINoSuchFilter")));
    for (const char *name : {"CIGaussianBlur", "CITwirlDistortion", "CIColorInvert", "CICrystallize"})
        EXPECT_TRUE(output(QString::fromLatin1(name), CIImage()).isNull()) << name;
}

// --- identities --------------------------------------------------------------------------------------

struct IdentityCase {
    const char *name;
    QVariantMap inputs;
    // The largest difference allowed in any channel; 0 asks for identical pixels.
    int tolerance;
};

class TableFilterIdentity : public ::testing::TestWithParam<IdentityCase> {};

TEST_P(TableFilterIdentity, LeavesEveryPixelAsItWas)
{
    const IdentityCase &c = GetParam();
    // The untouched fixture goes through the same renderWhole() as the filtered one, so whatever
    // that path does to pixels affects both sides and only the filter's effect remains.
    const QImage before = renderWhole(fixture(), kExtent);
    const QImage after = renderWhole(output(QString::fromLatin1(c.name), fixture(), c.inputs), kExtent);
    EXPECT_LE(largestDifference(before, after), c.tolerance) << c.name;
}

// Neutral can mean a zero amount, a zero area or a full cycle, so the twirl appears twice, once
// with no angle and once with no radius. CIColorControls gets no inputs, which holds its defaults
// to being neutral. Only the hue turn of 2π is allowed one level, since its sine and cosine are
// subject to floating-point rounding.
INSTANTIATE_TEST_SUITE_P(NeutralParameters, TableFilterIdentity,
                         ::testing::Values(IdentityCase{"CIGaussianBlur", {{"inputRadius", 0.0}}, 0},
                                           IdentityCase{"CIBoxBlur", {{"inputRadius", 0.0}}, 0},
                                           IdentityCase{"CIMotionBlur", {{"inputRadius", 0.0}}, 0},
                                           IdentityCase{"CIZoomBlur", {{"inputAmount", 0.0}}, 0},
                                           IdentityCase{"CIExposureAdjust", {{"inputEV", 0.0}}, 0},
                                           IdentityCase{"CIColorControls", {}, 0},
                                           IdentityCase{"CIColorMonochrome", {{"inputIntensity", 0.0}}, 0},
                                           IdentityCase{"CISepiaTone", {{"inputIntensity", 0.0}}, 0},
                                           IdentityCase{"CIColorPosterize", {{"inputLevels", 256.0}}, 0},
                                           IdentityCase{"CIHueAdjust", {{"inputAngle", 2 * M_PI}}, 1},
                                           IdentityCase{"CITwirlDistortion", {{"inputAngle", 0.0}}, 0},
                                           IdentityCase{"CITwirlDistortion", {{"inputRadius", 0.0}}, 0},
                                           IdentityCase{"CIBumpDistortion", {{"inputRadius", 0.0}}, 0},
                                           IdentityCase{"CIPinchDistortion", {{"inputRadius", 0.0}}, 0},
                                           IdentityCase{"CISharpenLuminance", {{"inputSharpness", 0.0}}, 0},
                                           IdentityCase{"CIBloom", {{"inputIntensity", 0.0}}, 0}));

TEST(TableFilter, InvertTwiceAndATurnOf360DegreesGiveThePictureBack)
{
    const QImage before = renderWhole(fixture(), kExtent);
    // The inner output becomes the outer input, so this also covers chaining one filter onto
    // another.
    const CIImage twice =
        output(QStringLiteral("CIColorInvert"), output(QStringLiteral("CIColorInvert"), fixture()));
    EXPECT_EQ(largestDifference(before, renderWhole(twice, kExtent)), 0);
    QTransform turn;
    // The sine and cosine of a full turn need not come out as exactly 0 and 1, so the matrix may
    // be slightly off the identity; the check below therefore allows one level.
    turn.rotate(360);
    const CIImage turned = output(QStringLiteral("CIAffineTransform"), fixture(), {{"inputTransform", turn}});
    EXPECT_LE(largestDifference(before, renderWhole(turned, kExtent)), 1);
}

// --- colour --------------------------------------------------------------------------------------------

TEST(ColorFilters, ChangeColoursAsTheirParametersSay)
{
    // The three channels are far apart, so a swapped channel can't pass. Inverting gives 255 − 10
    // = 245, 255 − 200 = 55 and 255 − 30 = 225.
    QImage one(1, 1, QImage::Format_ARGB32_Premultiplied);
    one.fill(qRgb(10, 200, 30));
    const CIImage pixel = CIImage::imageWithQImage(one);
    auto at = [](const CIImage &image) { return image.render(QRect(0, 0, 1, 1)).pixel(0, 0); };
    EXPECT_EQ(at(output(QStringLiteral("CIColorInvert"), pixel)), qRgb(245, 55, 225));
    const QRgb grey = at(output(QStringLiteral("CIColorControls"), pixel, {{"inputSaturation", 0.0}}));
    EXPECT_EQ(qRed(grey), qGreen(grey));
    EXPECT_EQ(qGreen(grey), qBlue(grey));
    const QRgb brighter = at(output(QStringLiteral("CIExposureAdjust"), pixel, {{"inputEV", 1.0}}));
    EXPECT_GT(qGreen(brighter), 200);
    EXPECT_GT(qRed(brighter), 10);
    // Two levels leave only 0 and 255: 10 and 30 fall to 0, and 200 rises to 255.
    const QRgb two = at(output(QStringLiteral("CIColorPosterize"), pixel, {{"inputLevels", 2.0}}));
    EXPECT_EQ(two, qRgb(0, 255, 0));
    // A colour given in its string form, as documents store it.
    const QRgb red =
        at(output(QStringLiteral("CIColorMonochrome"), pixel, {{"inputColor", QStringLiteral("1 0 0 1")}}));
    EXPECT_EQ(qGreen(red), 0);
    EXPECT_GT(qRed(red), 100);
}

TEST(ColorFilters, HalfTransparentPixelsKeepTheirAlpha)
{
    QImage one(1, 1, QImage::Format_ARGB32_Premultiplied);
    // The format is premultiplied and fill() takes the value as stored, so each colour channel
    // must already be no larger than the alpha of 128.
    one.fill(qRgba(50, 20, 10, 128));
    const CIImage pixel = CIImage::imageWithQImage(one);
    for (const char *name :
         {"CIColorInvert", "CISepiaTone", "CIHueAdjust", "CIColorPosterize", "CIExposureAdjust"}) {
        // The angle goes to every filter in the loop, whether or not it uses one. For the hue
        // filter, 1.0 is a real turn, unlike the neutral 2π above.
        const QRgb out = output(QString::fromLatin1(name), pixel, {{"inputAngle", 1.0}})
                             .render(QRect(0, 0, 1, 1))
                             .pixel(0, 0);
        EXPECT_EQ(qAlpha(out), 128) << name;
        // In premultiplied form a channel above alpha is not a valid colour. Inverting against 255
        // instead of alpha would break this: 255 − 50 = 205, whereas 128 − 50 = 78.
        EXPECT_LE(std::max({qRed(out), qGreen(out), qBlue(out)}), 128) << name;
    }
}

// --- convolutions --------------------------------------------------------------------------------------

struct MeanCase {
    const char *name;
    QVariantMap inputs;
};

// A blur only spreads light, so with weights that sum to one the mean of a channel stays put. A
// kernel that is wrongly normalised shifts it, even where the picture still looks plausible.
class BlurMean : public ::testing::TestWithParam<MeanCase> {};

TEST_P(BlurMean, KeepsTheMeanOfEveryChannel)
{
    // The margin of 30 has to exceed the reach of the blurs. Then what crosses the border is
    // uniform grey, and repeating edge pixels neither adds nor removes light. For the Gaussian, 30
    // is five times its radius of 6.
    const QImage picture = paddedPicture(40, 30, 30);
    const CIImage image = CIImage::imageWithQImage(picture);
    const QImage blurred = renderWhole(output(QString::fromLatin1(GetParam().name), image, GetParam().inputs),
                                       QRectF(QPointF(0, 0), picture.size()));
    for (int shift : {0, 8, 16, 24})
        EXPECT_NEAR(meanOf(blurred, shift), meanOf(picture, shift), 0.5)
            << GetParam().name << " shift " << shift;
}

// The motion blur runs once at a slant and once along the x axis, since the slanted line falls
// between pixel centres and the level one does not.
INSTANTIATE_TEST_SUITE_P(
    Blurs, BlurMean,
    ::testing::Values(MeanCase{"CIGaussianBlur", {{"inputRadius", 6.0}}},
                      MeanCase{"CIBoxBlur", {{"inputRadius", 8.0}}},
                      MeanCase{"CIMotionBlur", {{"inputRadius", 12.0}, {"inputAngle", 0.7}}},
                      MeanCase{"CIMotionBlur", {{"inputRadius", 12.0}, {"inputAngle", 0.0}}}));

// Compares the filter with a plain reference worked out here in two passes, rows and then columns,
// which is exact because a two-dimensional Gaussian is the product of two one-dimensional ones.
// inputRadius is taken to be sigma itself.
TEST(GaussianBlur, StaysWithinOneLevelOfAnExactGaussian)
{
    for (const double sigma : {1.5, 4.0, 20.0}) {
        const QImage picture = detailPicture(90, 70, 11);
        const CIImage blurred = output(QStringLiteral("CIGaussianBlur"), CIImage::imageWithQImage(picture),
                                       {{"inputRadius", sigma}});
        const QImage ours = renderWhole(blurred, QRectF(0, 0, 90, 70));
        // Stops before the loops below read pixels from a null image.
        ASSERT_FALSE(ours.isNull());
        // The exact blur in double precision, edges repeated, the kernel to six sigma.
        const int r = int(std::ceil(6 * sigma));
        // One weight for each offset from −r to r, stored at index i + r. Sigma 1.5 gives r = 9
        // and 19 weights; sigma 20 gives r = 120, wider than the whole 90 × 70 picture, so clamped
        // edge pixels carry much of the result.
        std::vector<double> kernel(size_t(2 * r + 1));
        double total = 0;
        // The cut-off kernel doesn't sum to a known constant, so the actual sum is kept and both
        // passes divide by it.
        for (int i = -r; i <= r; ++i)
            total += kernel[size_t(i + r)] = std::exp(-i * i / (2 * sigma * sigma));
        auto clampX = [&](int x) { return std::clamp(x, 0, picture.width() - 1); };
        auto clampY = [&](int y) { return std::clamp(y, 0, picture.height() - 1); };
        int worst = 0;
        // Alpha is left out because the picture is opaque.
        for (int shift : {0, 8, 16}) {
            // The result of the first pass stays in doubles. Rounding it to whole levels would add
            // an error of its own to a test that allows only one.
            std::vector<double> rows(size_t(picture.width() * picture.height()));
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x) {
                    double s = 0;
                    for (int i = -r; i <= r; ++i)
                        s += kernel[size_t(i + r)] * ((picture.pixel(clampX(x + i), y) >> shift) & 0xff);
                    rows[size_t(y * picture.width() + x)] = s / total;
                }
            // The second pass reads the finished rows, so it can't be merged into the loop above.
            // The kernel is symmetric, so it doesn't matter that image rows run against the y
            // axis.
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x) {
                    double s = 0;
                    for (int i = -r; i <= r; ++i)
                        s += kernel[size_t(i + r)] * rows[size_t(clampY(y + i) * picture.width() + x)];
                    // The only rounding in the reference, done once at the very end.
                    const int exact = int(std::lround(s / total));
                    worst = std::max(worst, std::abs(exact - int((ours.pixel(x, y) >> shift) & 0xff)));
                }
        }
        EXPECT_LE(worst, 1) << "sigma " << sigma;
    }
}

// Any weighted mean of a uniform colour is that colour, so the corner must stay exactly 200.
// Treating pixels beyond the edge as transparent would lower both red and alpha there.
TEST(Convolution, RepeatsEdgePixelsSoTheBorderNeitherDarkensNorFades)
{
    QImage red(30, 20, QImage::Format_ARGB32_Premultiplied);
    red.fill(qRgb(200, 0, 0));
    const CIImage image = CIImage::imageWithQImage(red, QPoint(5, 5));
    for (const char *name : {"CIGaussianBlur", "CIBoxBlur", "CIMotionBlur", "CIZoomBlur"}) {
        // Both values go to all four filters so one loop serves them; the zoom blur takes its
        // strength from inputAmount rather than from a radius.
        const CIImage out =
            output(QString::fromLatin1(name), image, {{"inputRadius", 6.0}, {"inputAmount", 50.0}});
        EXPECT_EQ(out.extent(), QRectF(5, 5, 30, 20)) << name;
        const QImage corner = out.render(QRect(5, 5, 2, 2));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                EXPECT_EQ(corner.pixel(x, y), qRgb(200, 0, 0)) << name;
    }
}

// A redraw renders only a block; it must be the very block of the whole render.
class BlockRender : public ::testing::TestWithParam<MeanCase> {};

// Catches filters that measure from the requested region instead of from image coordinates: a grid
// or screen would then start anew at the block's corner. It also catches blurs that repeat pixels
// at the block's edge, where they should read the neighbours beyond it.
TEST_P(BlockRender, GivesTheSamePixelsAsTheWholeRender)
{
    const CIImage out = output(QString::fromLatin1(GetParam().name), fixture(), GetParam().inputs);
    const QImage whole = out.render(QRect(10, 20, 60, 40));
    // Strictly inside the extent, with odd sizes and an origin off any round grid. In the whole
    // render it starts at column 27 − 10 = 17 and row 60 − 45 = 15.
    const QRect block(27, 31, 23, 14);
    const QImage part = out.render(block);
    // Two null images have the same size and would compare as equal, so both are ruled out first.
    ASSERT_FALSE(whole.isNull());
    ASSERT_FALSE(part.isNull());
    // The block's highest row is whole's row (20 + 40) − (31 + 14).
    EXPECT_EQ(largestDifference(whole.copy(block.x() - 10, (20 + 40) - (block.y() + block.height()),
                                           block.width(), block.height()),
                                part),
              0)
        << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Kernels, BlockRender,
    ::testing::Values(MeanCase{"CIGaussianBlur", {{"inputRadius", 5.0}}},
                      MeanCase{"CIMotionBlur", {{"inputRadius", 7.0}, {"inputAngle", 0.4}}},
                      MeanCase{"CIZoomBlur", {{"inputCenter", vec(30, 30)}}},
                      MeanCase{"CITwirlDistortion", {{"inputCenter", vec(40, 40)}, {"inputRadius", 30.0}}},
                      MeanCase{"CICrystallize", {{"inputRadius", 6.0}}},
                      MeanCase{"CIHexagonalPixellate", {{"inputScale", 5.0}}}, MeanCase{"CIEdges", {}},
                      MeanCase{"CIDotScreen", {}}, MeanCase{"CILineOverlay", {}}));

// --- missing resources -----------------------------------------------------------------------------------

TEST(TableFilter, AMissingResourceImageLeavesTheInputUnchanged)
{
    // Both filters take a second image, which is deliberately not given here.
    for (const char *name : {"CIColorMap", "CIGlassDistortion"}) {
        const CIImage out = output(QString::fromLatin1(name), fixture());
        ASSERT_FALSE(out.isNull()) << name;
        EXPECT_EQ(out.extent(), kExtent);
        EXPECT_EQ(largestDifference(renderWhole(out, kExtent), renderWhole(fixture(), kExtent)), 0) << name;
    }
}

TEST(TableFilter, NumbersAreHeldToTheirRangeAndNonNumbersTakeTheDefault)
{
    // A negative radius blurs nothing rather than failing; a NaN radius takes the default.
    const QImage before = renderWhole(fixture(), kExtent);
    EXPECT_EQ(largestDifference(before, renderWhole(output(QStringLiteral("CIGaussianBlur"), fixture(),
                                                           {{"inputRadius", -5.0}}),
                                                    kExtent)),
              0);
    const QImage nan = renderWhole(
        output(QStringLiteral("CIGaussianBlur"), fixture(), {{"inputRadius", std::nan("")}}), kExtent);
    // The comparison fixes the default radius at 10, so changing that default means changing this
    // number too.
    const QImage ten =
        renderWhole(output(QStringLiteral("CIGaussianBlur"), fixture(), {{"inputRadius", 10.0}}), kExtent);
    EXPECT_EQ(largestDifference(nan, ten), 0);
}

// --- the shared operations -------------------------------------------------------------------------------

TEST(FilterUtility, OperationsAnswerAsTheirCallersExpect)
{
    // The multiply mode gives a null image, while the source-over mode on the same two images
    // gives a real one, so callers have to check the result.
    EXPECT_TRUE(CIFilterUtility::compositeImage(fixture(), fixture(), QStringLiteral("CIMultiplyCompositing"))
                    .isNull());
    EXPECT_FALSE(
        CIFilterUtility::compositeImage(fixture(), fixture(), QStringLiteral("CISourceOverCompositing"))
            .isNull());
    const CIImage black = CIFilterUtility::imageWithConstantColor(Color::blackColor());
    EXPECT_TRUE(black.isInfinite());
    // A point far outside any picture, with one coordinate negative, shows that the colour has no
    // edge and doesn't depend on position.
    EXPECT_EQ(black.render(QRect(-1000, 5000, 1, 1)).pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(CIFilterUtility::cropImage(fixture(), kExtent).extent(), kExtent);
    EXPECT_TRUE(CIFilterUtility::blurImage(fixture(), 3, QStringLiteral("CINoSuchBlur")).isNull());
    EXPECT_EQ(CIFilterUtility::blurImage(fixture(), 3, QStringLiteral("CIBoxBlur")).extent(), kExtent);
    // The move is added to the origin and the size stays: 10 + 5 = 15 and 20 − 7 = 13.
    EXPECT_EQ(CIImageTransform::transformImageToLocation(fixture(), QPointF(5, -7)).extent(),
              QRectF(15, 13, 60, 40));
    EXPECT_EQ(CIImageNSImageConvertor::NSImage(fixture()).size(), QSize(60, 40));
}

TEST(FilterUtility, ClippingToAPathKeepsTheExtentAndClearsWhatLiesOutside)
{
    QPainterPath path;
    path.addRect(QRectF(20, 30, 20, 10)); // inside the fixture at (10, 20, 60, 40)
    // The path is in image coordinates and off centre vertically. Were it drawn upside down within
    // the extent, it would cover y from 40 to 50 instead of 30 to 40, and the check at (25, 35)
    // would find a clear pixel.
    const CIImage clipped = CIImageTransform::getImage(fixture(), path);
    EXPECT_EQ(clipped.extent(), kExtent);
    EXPECT_EQ(qAlpha(clipped.render(QRect(25, 35, 1, 1)).pixel(0, 0)), 255);
    // Expects 0 in all four channels, so opaque black would not pass as cleared.
    EXPECT_EQ(clipped.render(QRect(12, 22, 1, 1)).pixel(0, 0), 0u);
    EXPECT_EQ(clipped.render(QRect(60, 55, 1, 1)).pixel(0, 0), 0u);
}

// --- cache and view scaling ------------------------------------------------------------------------------

TEST(RenderCache, FiltersAgainOnlyWhenTheRevisionOrTheParametersChange)
{
    CIRenderCache cache;
    int builds = 0;
    // Captures by reference so that each call made by the cache shows up in the counter.
    auto build = [&] {
        ++builds;
        return output(QStringLiteral("CIGaussianBlur"), fixture(), {{"inputRadius", 3.0}});
    };
    const QImage first = cache.render(1, "radius=3", kExtent, 1.0, build);
    const QImage again = cache.render(1, "radius=3", kExtent, 1.0, build);
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(first, again);
    // Each of these three calls changes one argument from the call before it: the revision, then
    // the parameters, then the scale. Each must build anew, taking the count from 1 to 4.
    cache.render(2, "radius=3", kExtent, 1.0, build);
    cache.render(2, "radius=4", kExtent, 1.0, build);
    cache.render(2, "radius=4", kExtent, 0.5, build);
    EXPECT_EQ(builds, 4);
    cache.render(1, "radius=3", kExtent, 1.0, build); // still kept
    EXPECT_EQ(builds, 4);
}

// A provider that counts the pixels it renders, over the fixture's pixels.
class CountingProvider : public CIImageProvider {
public:
    // Mutable because render() is const, and atomic so that renders on several threads could add
    // to it without a race.
    mutable std::atomic<qint64> pixels{0};
    QImage render(const QRect &region) const override
    {
        pixels += qint64(region.width()) * region.height();
        return fixture().render(region);
    }
};

TEST(TileCache, GivesTheFilteredPixelsOfAnyRegionAndRendersEachTileOnce)
{
    // The test keeps its own pointer to the provider, so it can read the counter while the image
    // uses the same object.
    const auto counting = std::make_shared<CountingProvider>();
    const CIImage source = CIImage::imageWithProvider(counting, kExtent);
    const auto blurred = [&] {
        return output(QStringLiteral("CIGaussianBlur"), source, {{"inputRadius", 3.0}});
    };
    // Tiles are 16 pixels wide and high, with room for 64. The regions below touch at most 5 × 5
    // tiles, and the second key adds 3 × 3, so at most 34 are held and nothing is pushed out
    // during the test.
    CITileCache cache(16, 64);
    int builds = 0;
    const auto build = [&] {
        ++builds;
        return blurred();
    };
    // Regions across tile borders, starting on odd pixels, and one over the picture's edge.
    for (const QRect region :
         {QRect(10, 20, 60, 40), QRect(13, 27, 21, 9), QRect(31, 47, 1, 1), QRect(0, 15, 80, 50)}) {
        SCOPED_TRACE(region.x());
        const QImage tiled = cache.render("blur 3", region, build);
        // The reference is drawn without the cache, from a filter made afresh. It reads the same
        // provider, so it adds to the pixel count as well.
        EXPECT_EQ(tiled, CIContext().createCGImage(blurred(), QRectF(region)));
    }
    // Four regions needed just one build: the image is kept for its key, and later tiles are
    // rendered from it.
    EXPECT_EQ(builds, 1);
    // Everything is kept: drawing any part again filters nothing.
    const qint64 rendered = counting->pixels;
    cache.render("blur 3", QRect(20, 30, 30, 20), build);
    EXPECT_EQ(counting->pixels, rendered);
    // Another key is another picture; the first one is still kept.
    cache.render("blur 4", QRect(20, 30, 30, 20), build);
    // The build function is the same as before, so the second build comes from the key alone: the
    // cache can't tell that two keys stand for the same picture.
    EXPECT_EQ(builds, 2);
    EXPECT_GT(counting->pixels, rendered);
    const qint64 afterSecond = counting->pixels;
    cache.render("blur 3", QRect(20, 30, 30, 20), build);
    EXPECT_EQ(counting->pixels, afterSecond);
    EXPECT_EQ(builds, 2);
}

// Follows the order of use through a cache that is exactly full, so moving, adding or dropping a
// render call changes which tiles survive and with it the expected counts.
TEST(TileCache, KeepsOnlyTheMostRecentlyUsedTilesAndKeys)
{
    const auto counting = std::make_shared<CountingProvider>();
    const CIImage source = CIImage::imageWithProvider(counting, kExtent);
    CITileCache cache(16, 4, 2); // four tiles of 16 x 16, two keys
    // An unfiltered source, so no blur margin is read and a tile inside the picture costs exactly
    // 16 × 16 = 256 pixels.
    const auto build = [&] { return source; };
    cache.render("a", QRect(16, 32, 16, 16), build); // one tile
    cache.render("a", QRect(48, 32, 32, 16), build); // two more
    cache.render("b", QRect(16, 32, 16, 16), build);
    // Four tiles are held now: three for "a" and one for "b". The next call renders nothing, but
    // it makes "a" the more recent key and refreshes its last two tiles.
    const qint64 rendered = counting->pixels;
    cache.render("a", QRect(48, 32, 32, 16), build); // kept
    EXPECT_EQ(counting->pixels, rendered);
    // "b" is the oldest key now and goes; of five tiles, "a"'s first is the oldest and goes.
    cache.render("c", QRect(16, 32, 32, 16), build);
    cache.render("a", QRect(16, 32, 16, 16), build);
    // Two new tiles for "c" and the first tile of "a" again, which had been pushed out: 3 × 256
    // pixels.
    EXPECT_EQ(counting->pixels, rendered + 3 * 256);
    const qint64 later = counting->pixels;
    // "b" went when "c" came in as a third key, so its tile has to be rendered again although it
    // was once cached.
    cache.render("b", QRect(16, 32, 16, 16), build);
    EXPECT_EQ(counting->pixels, later + 256);
}

TEST(ViewScaling, ScalesDistancesAndPositionsButNothingElse)
{
    auto filter = made(QStringLiteral("CITwirlDistortion"), fixture(),
                       {{"inputRadius", 100.0}, {"inputCenter", vec(40, 60)}});
    // Changes the filter in place: 100 × 0.25 = 25 and (40, 60) becomes (10, 15). An angle looks
    // the same at any view scale, so it has to keep its default of 3.14, which this test never
    // sets.
    ciScaleFilterInputs(*filter, 0.25);
    EXPECT_DOUBLE_EQ(filter->valueForKey(QStringLiteral("inputRadius")).toDouble(), 25.0);
    EXPECT_EQ(filter->valueForKey(QStringLiteral("inputCenter")).value<CIVector>(), CIVector(10, 15));
    EXPECT_DOUBLE_EQ(filter->valueForKey(QStringLiteral("inputAngle")).toDouble(), 3.14);
}
