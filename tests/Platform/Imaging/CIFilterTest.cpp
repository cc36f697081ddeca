/*
 * Checks a Core Image style filter layer on top of QImage: what filters say about themselves, how
 * values are set by key, and which pixels come out. Images live in a plane with y pointing up and
 * may start at any origin, while QImage rows run from the top down, so the helpers convert between
 * the two. A typical test builds a small image of known colours, runs it through a filter, then
 * compares the output's extent and single rendered pixels with values worked out by hand. Colours
 * are premultiplied by alpha throughout. The tests share helpers but no state.
 */
#include "Platform/Imaging/CIFilter.h"
#include "Platform/Imaging/CIContext.h"
#include "Platform/Imaging/CIGeometry.h"
#include "Platform/Imaging/CIImage.h"
#include "Platform/Imaging/CIVector.h"

#include <cfloat>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Channel values of the test grid: red follows x, green follows y.
int redAt(int x)
{
    // Fits a colour byte up to x = 8, which gives 250; the widest grid used here has x = 7, which
    // gives 220. Steps of 30 keep neighbouring pixels far apart compared with the tolerance of 1.
    return 30 * x + 10;
}
int greenAt(int y)
{
    return 30 * y + 10;
}

// A w × h image whose pixel (x, y), counted with y up from the bottom left, is (30x + 10, 30y + 10, 200).
CIImage gridImage(int w, int h, QPoint origin = {})
{
    // The row is flipped on writing: y = 0 goes to QImage row h − 1, the bottom one. qRgb sets
    // alpha to 255, so the premultiplied values equal the plain ones.
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, h - 1 - y, qRgb(redAt(x), greenAt(y), 200));
    return CIImage::imageWithQImage(image, origin);
}

// The colour is stored as given, so its channels must already be multiplied by alpha: qRgba(128,
// 0, 0, 128) is full red at half opacity.
CIImage solidImage(int w, int h, QRgb premultiplied, QPoint origin = {})
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(premultiplied);
    return CIImage::imageWithQImage(image, origin);
}

// The pixel (x, y) of a rendered block of the layer's space.
QRgb pixelOf(const CIImage &image, int x, int y)
{
    // Renders a single pixel. A null block gives 0xdeadbeef instead of 0, so that a failed render
    // cannot pass for a transparent pixel.
    const QImage block = image.render(QRect(x, y, 1, 1));
    return block.isNull() ? 0xdeadbeef : block.pixel(0, 0);
}

::testing::AssertionResult sameColour(QRgb actual, int r, int g, int b, int a, int tolerance = 1)
{
    // Expected channels are ints, so callers passing fractions have them cut: 17.5 arrives as 17.
    // The default tolerance of 1 absorbs that and the rounding in the filter; tests of unchanged
    // pixels pass 0.
    const int channels[4][2] = {
        {qRed(actual), r}, {qGreen(actual), g}, {qBlue(actual), b}, {qAlpha(actual), a}};
    for (const auto &c : channels)
        if (std::abs(c[0] - c[1]) > tolerance)
            return ::testing::AssertionFailure()
                   << "got (" << qRed(actual) << ", " << qGreen(actual) << ", " << qBlue(actual) << ", "
                   << qAlpha(actual) << "), expected (" << r << ", " << g << ", " << b << ", " << a << ")";
    return ::testing::AssertionSuccess();
}

std::shared_ptr<CIFilter> filter(const QString &name, const QVariantMap &inputs, bool defaults = true)
{
    auto f = CIFilter::filterWithName(name);
    EXPECT_TRUE(f) << name.toStdString();
    if (!f)
        return nullptr;
    // Defaults go in first so that the inputs given by the test replace them. With defaults set to
    // false, the filter holds nothing but those inputs.
    if (defaults)
        f->setDefaults();
    for (auto it = inputs.cbegin(); it != inputs.cend(); ++it)
        f->setValue(it.value(), it.key());
    return f;
}

// Wraps the image for the filter's input map, since QVariant has no built-in constructor for this
// type.
QVariant image(const CIImage &image)
{
    return QVariant::fromValue(image);
}

QVariant vector(const CIVector &v)
{
    return QVariant::fromValue(v);
}

} // namespace

// --- descriptions -------------------------------------------------------------------------------------

struct DescriptionCase {
    QString name;
    // Order counts, because the list is compared whole with what inputKeys returns.
    QStringList inputKeys;
};

class FilterDescription : public ::testing::TestWithParam<DescriptionCase> {};

TEST_P(FilterDescription, NamesItsInputsInOrderWithTheirClasses)
{
    const DescriptionCase c = GetParam();
    auto f = CIFilter::filterWithName(c.name);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->name(), c.name);
    EXPECT_EQ(f->inputKeys(), c.inputKeys);
    EXPECT_EQ(f->outputKeys(), QStringList{kCIOutputImageKey});
    // One map holds two kinds of entry: facts about the filter itself, and under each input or
    // output key a nested map describing that value.
    const QVariantMap attributes = f->attributes();
    EXPECT_EQ(attributes.value(kCIAttributeFilterName).toString(), c.name);
    EXPECT_FALSE(attributes.value(kCIAttributeFilterDisplayName).toString().isEmpty());
    EXPECT_TRUE(attributes.value(kCIAttributeFilterCategories).toStringList().contains(kCICategoryBuiltIn));
    for (const QString &key : c.inputKeys) {
        const QVariantMap input = attributes.value(key).toMap();
        EXPECT_FALSE(input.value(kCIAttributeClass).toString().isEmpty()) << key.toStdString();
        EXPECT_FALSE(input.value(kCIAttributeDisplayName).toString().isEmpty()) << key.toStdString();
        // By the naming used here, a key ending in "Image" takes an image: inputImage,
        // inputBackgroundImage and inputMaskImage. Keys such as inputScale are only required to
        // name some class.
        if (key.endsWith(QStringLiteral("Image"))) {
            EXPECT_EQ(input.value(kCIAttributeClass).toString(), kCIClassImage);
        }
    }
    EXPECT_EQ(attributes.value(kCIOutputImageKey).toMap().value(kCIAttributeClass).toString(), kCIClassImage);
}

INSTANTIATE_TEST_SUITE_P(
    Registered, FilterDescription,
    ::testing::Values(DescriptionCase{"CIAffineTransform", {"inputImage", "inputTransform"}},
                      DescriptionCase{"CIPixellate", {"inputImage", "inputCenter", "inputScale"}},
                      DescriptionCase{"CIBlendWithMask",
                                      {"inputImage", "inputBackgroundImage", "inputMaskImage"}},
                      DescriptionCase{"CICrop", {"inputImage", "inputRectangle"}},
                      DescriptionCase{"CISourceOverCompositing", {"inputImage", "inputBackgroundImage"}}));

// This plain test runs under the bare suite name, while the parameterized ones above run under
// Registered/FilterDescription.
TEST(FilterDescription, DefaultsAndRanges)
{
    const QVariantMap affine = CIFilter::filterWithName("CIAffineTransform")->attributes();
    EXPECT_EQ(affine.value("inputTransform").toMap().value(kCIAttributeClass).toString(),
              "NSAffineTransform");
    EXPECT_EQ(affine.value("inputTransform").toMap().value(kCIAttributeDefault).value<QTransform>(),
              QTransform());

    const QVariantMap pixellate = CIFilter::filterWithName("CIPixellate")->attributes();
    const QVariantMap center = pixellate.value("inputCenter").toMap();
    EXPECT_EQ(center.value(kCIAttributeClass).toString(), "CIVector");
    EXPECT_EQ(center.value(kCIAttributeType).toString(), "CIAttributeTypePosition");
    // The pixellate cases further down rely on this centre and on the default scale of 8 when they
    // leave the centre out or build the grid by hand.
    EXPECT_EQ(center.value(kCIAttributeDefault).value<CIVector>(), CIVector(150, 150));
    const QVariantMap scale = pixellate.value("inputScale").toMap();
    EXPECT_EQ(scale.value(kCIAttributeClass).toString(), "NSNumber");
    EXPECT_EQ(scale.value(kCIAttributeType).toString(), "CIAttributeTypeDistance");
    EXPECT_DOUBLE_EQ(scale.value(kCIAttributeDefault).toDouble(), 8.0);
    EXPECT_DOUBLE_EQ(scale.value(kCIAttributeMin).toDouble(), 1.0);
    // No maximum is described for the scale. The 100 below belongs to the slider range.
    EXPECT_FALSE(scale.contains(kCIAttributeMax));
    EXPECT_DOUBLE_EQ(scale.value(kCIAttributeSliderMin).toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(scale.value(kCIAttributeSliderMax).toDouble(), 100.0);

    const QVariantMap crop = CIFilter::filterWithName("CICrop")->attributes();
    const CIVector rectangle =
        crop.value("inputRectangle").toMap().value(kCIAttributeDefault).value<CIVector>();
    EXPECT_EQ(rectangle.count(), 4);
    // A crop with its default rectangle therefore cuts nothing off, which the CICrop test relies
    // on.
    EXPECT_TRUE(ciIsInfiniteRect(rectangle.rectValue()));
}

TEST(CIFilter, ValuesByKey)
{
    EXPECT_EQ(CIFilter::filterWithName("CINoSuchFilter"), nullptr);
    const QStringList names = CIFilter::filterNames();
    for (const char *name :
         {"CIAffineTransform", "CIBlendWithMask", "CICrop", "CIPixellate", "CISourceOverCompositing"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(name))) << name;
    QStringList sorted = names;
    sorted.sort();
    EXPECT_EQ(names, sorted);
    // removeDuplicates works on a temporary copy and returns how many entries it took out, so 0
    // means the names are distinct.
    EXPECT_EQ(QStringList(names).removeDuplicates(), 0);

    auto f = CIFilter::filterWithName("CIPixellate");
    EXPECT_FALSE(f->valueForKey("inputScale").isValid()); // nothing is set until the defaults are
    f->setDefaults();
    EXPECT_DOUBLE_EQ(f->valueForKey("inputScale").toDouble(), 8.0);
    EXPECT_EQ(f->valueForKey("inputCenter").value<CIVector>(), CIVector(150, 150));
    // The value is set as an int and read as a double; it replaces the default instead of being
    // ignored once defaults are in place.
    f->setValue(3, "inputScale");
    EXPECT_DOUBLE_EQ(f->valueForKey("inputScale").toDouble(), 3.0);
    // Setting an unknown key is dropped silently, and reading it gives an invalid QVariant.
    f->setValue(1, "inputNoSuchKey");
    EXPECT_FALSE(f->valueForKey("inputNoSuchKey").isValid());
    EXPECT_FALSE(f->valueForKey(kCIOutputImageKey).isValid()); // no input image: no output
    // The output follows the current inputs: it appears once an image is set and is gone again
    // after the input is cleared with an invalid QVariant.
    f->setValue(image(gridImage(4, 4)), kCIInputImageKey);
    EXPECT_FALSE(f->valueForKey(kCIOutputImageKey).value<CIImage>().isNull());
    f->setValue(QVariant(), kCIInputImageKey);
    EXPECT_TRUE(f->outputImage().isNull());
}

TEST(CIVector, StringForm)
{
    EXPECT_EQ(CIVector(150, 150).stringRepresentation(), "[150 150]");
    EXPECT_EQ(CIVector(0.5, -2, 3, 1e20).stringRepresentation(), "[0.5 -2 3 1e+20]");
    // 0.1 and 1/3 have no exact binary form, so the text must carry enough digits to read back the
    // same double. With 0.333333 the vectors would differ.
    const CIVector v(0.1, 1.0 / 3.0, -7.25);
    EXPECT_EQ(CIVector::vectorWithString(v.stringRepresentation()), v);
    EXPECT_EQ(CIVector::vectorWithString(" [ 1   2 ] ").count(), 2);
    // A failed parse is a vector with count 0. The cases are missing brackets, a part that is no
    // number, five numbers where four are the most, and empty text.
    for (const char *bad : {"1 2", "[1 x]", "[1 2 3 4 5]", ""})
        EXPECT_EQ(CIVector::vectorWithString(bad).count(), 0) << bad;
    // Reading a component beyond the count gives 0.
    EXPECT_DOUBLE_EQ(CIVector(1, 2).Z(), 0.0);
}

// --- CIAffineTransform --------------------------------------------------------------------------------

TEST(CIAffineTransform, WholePixelTranslationMovesPixelsUnchanged)
{
    const CIImage out = filter("CIAffineTransform", {{"inputImage", image(gridImage(4, 4))},
                                                     {"inputTransform", QTransform::fromTranslate(3, -2)}})
                            ->outputImage();
    EXPECT_EQ(out.extent(), QRectF(3, -2, 4, 4));
    // Each p is a pixel of the input, looked up at its moved place: (3, 1) is expected at (6, −1).
    // Tolerance 0 shows that a whole-pixel move does no blending.
    for (const QPoint p : {QPoint(0, 0), QPoint(3, 1), QPoint(2, 3)})
        EXPECT_TRUE(
            sameColour(pixelOf(out, p.x() + 3, p.y() - 2), redAt(p.x()), greenAt(p.y()), 200, 255, 0));
    EXPECT_EQ(pixelOf(out, 2, -2), 0u); // outside: transparent
}

TEST(CIAffineTransform, ScaleSamplesBilinearlyWithSoftEdges)
{
    const CIImage out = filter("CIAffineTransform", {{"inputImage", image(gridImage(4, 4))},
                                                     {"inputTransform", QTransform::fromScale(2, 2)}})
                            ->outputImage();
    EXPECT_EQ(out.extent(), QRectF(0, 0, 8, 8));
    // Pixel (1, 1): its centre (1.5, 1.5) comes from (0.75, 0.75): a quarter of the way from pixel 0 to 1.
    EXPECT_TRUE(sameColour(pixelOf(out, 1, 1), 0.75 * redAt(0) + 0.25 * redAt(1),
                           0.75 * greenAt(0) + 0.25 * greenAt(1), 200, 255));
    // Pixel (4, 2): from (2.25, 1.25), that is 1.75 and 0.75 in pixel-centre terms: three quarters of the
    // way from pixel 1 to 2 across, and from row 0 to 1 up.
    EXPECT_TRUE(sameColour(pixelOf(out, 4, 2), 0.25 * redAt(1) + 0.75 * redAt(2),
                           0.25 * greenAt(0) + 0.75 * greenAt(1), 200, 255));
    // Pixel (0, 0): from (0.25, 0.25), three quarters of pixel 0 and a quarter of the transparent outside per
    // axis.
    const double cover = 0.75 * 0.75;
    // The cover is 0.5625, so red 10 becomes 5.6, blue 200 becomes 112.5 and alpha 255 becomes
    // 143.4. Colour fades together with alpha because the values are premultiplied.
    EXPECT_TRUE(
        sameColour(pixelOf(out, 0, 0), cover * redAt(0), cover * greenAt(0), cover * 200, cover * 255));
}

TEST(CIAffineTransform, QuarterTurnIsExact)
{
    QTransform turn;
    turn.rotate(90); // counter-clockwise with y up: (x, y) goes to (−y, x)
    const CIImage out = gridImage(4, 4).imageByApplyingTransform(turn);
    // The input spans 0 to 4 on both axes, and x' = −y turns that into −4 to 0. The extra −1 in
    // the pixel rule comes from centres: px + 0.5 is −y, so y is (−px − 1) + 0.5, and output
    // column −1 shows input row 0.
    EXPECT_EQ(out.extent(), QRectF(-4, 0, 4, 4));
    // The output pixel (px, py) shows the input pixel (py, −px − 1).
    for (const QPoint p : {QPoint(-1, 0), QPoint(-4, 3), QPoint(-2, 1)})
        EXPECT_TRUE(sameColour(pixelOf(out, p.x(), p.y()), redAt(p.y()), greenAt(-p.x() - 1), 200, 255, 0));
}

TEST(CIAffineTransform, IdentityAndDegenerateTransforms)
{
    const CIImage input = gridImage(4, 4);
    const CIImage same = filter("CIAffineTransform", {{"inputImage", image(input)}})->outputImage();
    // The unset transform is the identity from the defaults, and the result must share the input's
    // provider instead of wrapping it in another step.
    EXPECT_EQ(same.provider(), input.provider());
    // A scale of 0 across flattens the image to no area and has no inverse to sample through, so
    // the result is null.
    EXPECT_TRUE(filter("CIAffineTransform",
                       {{"inputImage", image(input)}, {"inputTransform", QTransform::fromScale(0, 1)}})
                    ->outputImage()
                    .isNull());
}

TEST(CIAffineTransform, LargeImagesRenderEveryRow)
{
    // Large enough to be shared among threads; a half-pixel move goes through sampling.
    const CIImage input = solidImage(700, 500, qRgb(10, 20, 30));
    const CIImage out = input.imageByApplyingTransform(QTransform::fromTranslate(0.5, 0.5));
    EXPECT_EQ(out.extent(), QRectF(0.5, 0.5, 700, 500));
    // The rectangle leaves out the soft edge. Pixel 0 has its centre at 0.5, which comes from 0.0
    // and mixes in the transparent outside; pixel 1 comes from 1.0 and pixel 699 from 699.0, both
    // between two input pixels.
    const QImage pixels = CIContext().createCGImage(out, QRectF(1, 1, 699, 499));
    ASSERT_EQ(pixels.size(), QSize(699, 499));
    // ASSERT ends the test at the first wrong pixel, which is reported with its place instead of
    // filling the log with up to 348801 failures.
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x)
            ASSERT_EQ(pixels.pixel(x, y), qRgb(10, 20, 30)) << x << ", " << y;
}

// --- CIPixellate --------------------------------------------------------------------------------------

struct PixellateCase {
    double scale;
    // A vector with count 0 means that the filter keeps its default centre.
    CIVector center;
    QRectF extent;
    QPoint pixel;
    int red, green, alpha; // expected, worked out by hand
};

class CIPixellateCells : public ::testing::TestWithParam<PixellateCase> {};

TEST_P(CIPixellateCells, EachSquareTakesTheColourAtItsCentre)
{
    const PixellateCase c = GetParam();
    QVariantMap inputs{{"inputImage", image(gridImage(8, 8))}, {"inputScale", c.scale}};
    // Inserted only when the case names a centre; an empty vector passed on would replace the
    // default that filter() has set.
    if (c.center.count())
        inputs.insert("inputCenter", vector(c.center));
    const CIImage out = filter("CIPixellate", inputs)->outputImage();
    EXPECT_EQ(out.extent(), c.extent);
    // Blue is 200 all over the grid, so it needs no field of its own. A transparent square expects
    // 0 there, as premultiplied colour vanishes with alpha.
    EXPECT_TRUE(
        sameColour(pixelOf(out, c.pixel.x(), c.pixel.y()), c.red, c.green, c.alpha ? 200 : 0, c.alpha));
}

INSTANTIATE_TEST_SUITE_P(
    ByHand, CIPixellateCells,
    ::testing::Values(
        // Squares of 4 from the origin: the centre (2, 2) lies between pixels 1 and 2 on both axes.
        PixellateCase{4, CIVector(0, 0), QRectF(0, 0, 8, 8), {0, 0}, (40 + 70) / 2, (40 + 70) / 2, 255},
        PixellateCase{4, CIVector(0, 0), QRectF(0, 0, 8, 8), {3, 3}, (40 + 70) / 2, (40 + 70) / 2, 255},
        PixellateCase{4, CIVector(0, 0), QRectF(0, 0, 8, 8), {5, 1}, (160 + 190) / 2, (40 + 70) / 2, 255},
        // Squares of 3: the centres 1.5, 4.5, 7.5 are pixel centres; the grid grows the extent to 9.
        PixellateCase{3, CIVector(0, 0), QRectF(0, 0, 9, 9), {2, 0}, 40, 40, 255},
        PixellateCase{3, CIVector(0, 0), QRectF(0, 0, 9, 9), {3, 8}, 130, 220, 255},
        PixellateCase{3, CIVector(0, 0), QRectF(0, 0, 9, 9), {8, 8}, 220, 220, 255},
        // The default grid through (150, 150), squares of 8: [−2, 6) and [6, 14); the centre 10 of the second
        // lies outside the picture, so that square is transparent.
        PixellateCase{8, CIVector(), QRectF(-2, -2, 16, 16), {0, 0}, (40 + 70) / 2, (40 + 70) / 2, 255},
        PixellateCase{8, CIVector(), QRectF(-2, -2, 16, 16), {7, 7}, 0, 0, 0},
        // Squares of one pixel on a whole-number grid leave every pixel as it is.
        PixellateCase{1, CIVector(), QRectF(0, 0, 8, 8), {5, 6}, redAt(5), greenAt(6), 255},
        // A scale below 1, or zero, is taken as 1.
        PixellateCase{0, CIVector(), QRectF(0, 0, 8, 8), {2, 3}, redAt(2), greenAt(3), 255}));

TEST(CIPixellate, SquaresAreUniform)
{
    const CIImage out = filter("CIPixellate", {{"inputImage", image(gridImage(8, 8))},
                                               {"inputScale", 4},
                                               {"inputCenter", vector(CIVector(0, 0))}})
                            ->outputImage();
    const QImage pixels = CIContext().createCGImage(out, out.extent());
    ASSERT_EQ(pixels.size(), QSize(8, 8));
    // Integer division finds the first pixel of the square: x = 6 gives 6 / 4 * 4 = 4. Counting
    // rows from the top works as well as from the bottom, because the 8 rows hold exactly two
    // squares.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(pixels.pixel(x, y), pixels.pixel(x / 4 * 4, y / 4 * 4)) << x << ", " << y;
}

// --- CIBlendWithMask ----------------------------------------------------------------------------------

TEST(CIBlendWithMask, MaskLuminanceChoosesImageOverBackground)
{
    QImage mask(4, 1, QImage::Format_ARGB32_Premultiplied);
    for (int x = 0; x < 4; ++x)
        mask.setPixel(x, 0, qRgb(85 * x, 85 * x, 85 * x));
    // The mask greys are 0, 85, 170 and 255, that is 0, 1/3, 2/3 and 1 as weight of the image over
    // the background.
    const CIImage out = filter("CIBlendWithMask", {{"inputImage", image(solidImage(4, 1, qRgb(255, 0, 0)))},
                                                   {"inputBackgroundImage", image(gridImage(4, 1))},
                                                   {"inputMaskImage", image(CIImage::imageWithQImage(mask))}})
                            ->outputImage();
    EXPECT_EQ(out.extent(), QRectF(0, 0, 4, 1));
    EXPECT_TRUE(sameColour(pixelOf(out, 0, 0), redAt(0), greenAt(0), 200, 255, 0)); // black: background
    EXPECT_TRUE(sameColour(pixelOf(out, 3, 0), 255, 0, 0, 255, 0));                 // white: image
    // A third of the way: two thirds background, one third image.
    EXPECT_TRUE(
        sameColour(pixelOf(out, 1, 0), (2 * redAt(1) + 255) / 3.0, 2 * greenAt(0) / 3.0, 2 * 200 / 3.0, 255));
    // With red 70 in the background this comes to (70 + 510) / 3 = 193.3, and green and blue keep
    // a third of the background: 3.3 and 66.7.
    EXPECT_TRUE(sameColour(pixelOf(out, 2, 0), (redAt(2) + 2 * 255) / 3.0, greenAt(0) / 3.0, 200 / 3.0, 255));
}

TEST(CIBlendWithMask, ExtentIsBackgroundJoinedWithTheMaskedImage)
{
    // A transparent image through a white mask erases: the use of a blank image over a picture.
    const CIImage out =
        filter("CIBlendWithMask", {{"inputImage", image(solidImage(4, 4, 0, {2, 2}))},
                                   {"inputBackgroundImage", image(gridImage(4, 4))},
                                   {"inputMaskImage", image(solidImage(1, 1, qRgb(255, 255, 255), {3, 3}))}})
            ->outputImage();
    // The image covers 2 to 6 on both axes, but the mask leaves just pixel (3, 3) of it, which
    // lies inside the background. Joining with the unmasked image would have given 6 × 6.
    EXPECT_EQ(out.extent(), QRectF(0, 0, 4, 4));
    EXPECT_EQ(qAlpha(pixelOf(out, 3, 3)), 0);
    // Pixel (2, 2) lies in the image but outside the mask, where the weight is 0, so the
    // background shows unchanged.
    EXPECT_TRUE(sameColour(pixelOf(out, 2, 2), redAt(2), greenAt(2), 200, 255, 0));

    // An image without bounds is limited by the mask.
    const CIImage colour = CIImage::imageWithColor(Color::colorWithDeviceRed(0, 0, 1, 1));
    const CIImage bounded =
        filter("CIBlendWithMask", {{"inputImage", image(colour)},
                                   {"inputBackgroundImage", image(gridImage(2, 2))},
                                   {"inputMaskImage", image(solidImage(2, 2, qRgb(255, 255, 255), {5, 0}))}})
            ->outputImage();
    EXPECT_FALSE(bounded.isInfinite());
    // The mask cuts the endless colour to x from 5 to 7, and joining that with the background from
    // 0 to 2 spans 0 to 7.
    EXPECT_EQ(bounded.extent(), QRectF(0, 0, 7, 2));
    EXPECT_TRUE(sameColour(pixelOf(bounded, 6, 1), 0, 0, 255, 255, 0));
    // The gap between the two parts belongs to the extent, yet neither covers it, so it stays
    // transparent.
    EXPECT_EQ(pixelOf(bounded, 3, 1), 0u);
}

// --- CICrop -------------------------------------------------------------------------------------------

TEST(CICrop, CutsToTheRectangle)
{
    const CIImage out = gridImage(4, 4).imageByCroppingToRect(QRectF(1, 1, 2, 2));
    // Cropping keeps the coordinates of the plane: what remains starts at (1, 1) and is not moved
    // to the origin.
    EXPECT_EQ(out.extent(), QRectF(1, 1, 2, 2));
    EXPECT_TRUE(sameColour(pixelOf(out, 1, 2), redAt(1), greenAt(2), 200, 255, 0));
    EXPECT_EQ(pixelOf(out, 0, 0), 0u);
    EXPECT_EQ(pixelOf(out, 3, 1), 0u);

    // Pixels count when their centres lie inside: 0.5 is outside [0.6, 2.6), 1.5 and 2.5 inside.
    const CIImage fractional = gridImage(4, 4).imageByCroppingToRect(QRectF(0.6, 0, 2, 1));
    // The extent keeps the fractional edges as given, although whole pixels are chosen by their
    // centres: 2.5 is below 2.6 and stays, 3.5 is cut.
    EXPECT_EQ(fractional.extent(), QRectF(0.6, 0, 2, 1));
    EXPECT_EQ(pixelOf(fractional, 0, 0), 0u);
    EXPECT_NE(pixelOf(fractional, 2, 0), 0u);
    EXPECT_EQ(pixelOf(fractional, 3, 0), 0u);

    // The default rectangle keeps everything; a rectangle beside the image leaves nothing.
    EXPECT_EQ(filter("CICrop", {{"inputImage", image(gridImage(4, 4))}})->outputImage().extent(),
              QRectF(0, 0, 4, 4));
    // A crop that misses the image gives a null image, not an empty one with an extent.
    EXPECT_TRUE(gridImage(4, 4).imageByCroppingToRect(QRectF(10, 10, 2, 2)).isNull());
}

TEST(CICrop, InfiniteImagesBecomeFinite)
{
    const CIImage colour = CIImage::imageWithColor(Color::colorWithDeviceRed(1, 0.5, 0, 0.5));
    EXPECT_TRUE(colour.isInfinite());
    // Moving or pixellating an image without bounds leaves it without bounds.
    const CIImage moved = colour.imageByApplyingTransform(QTransform::fromTranslate(3.5, 2));
    EXPECT_TRUE(moved.isInfinite());
    const CIImage pixellated = filter("CIPixellate", {{"inputImage", image(moved)}})->outputImage();
    EXPECT_TRUE(pixellated.isInfinite());
    EXPECT_TRUE(ciIsInfiniteRect(pixellated.extent()));

    // The crop is what gives the endless image a size. It may lie anywhere, here partly in
    // negative coordinates and away from the origin.
    const CIImage cropped = pixellated.imageByCroppingToRect(QRectF(-5, 7, 3, 2));
    EXPECT_FALSE(cropped.isInfinite());
    EXPECT_EQ(cropped.extent(), QRectF(-5, 7, 3, 2));
    const QImage pixels = CIContext().createCGImage(cropped, cropped.extent());
    ASSERT_EQ(pixels.size(), QSize(3, 2));
    // Half alpha is 127.5, rounded to 128. Red 1 × 0.5 gives the same, and green 0.5 × 0.5 × 255 =
    // 63.75 gives 64.
    EXPECT_TRUE(sameColour(pixels.pixel(2, 1), 128, 64, 0, 128)); // premultiplied half orange
    // An infinite rectangle cannot become a bitmap, so the context returns a null image. Callers
    // must crop first.
    EXPECT_TRUE(CIContext().createCGImage(colour, colour.extent()).isNull());
}

// --- CISourceOverCompositing --------------------------------------------------------------------------

TEST(CISourceOverCompositing, ImageOverBackground)
{
    // Built without defaults: both inputs are given, and the filter must work from those alone.
    const CIImage out = filter("CISourceOverCompositing",
                               {{"inputImage", image(solidImage(2, 2, qRgba(128, 0, 0, 128), {1, 1}))},
                                {"inputBackgroundImage", image(gridImage(2, 2))}},
                               false)
                            ->outputImage();
    EXPECT_EQ(out.extent(), QRectF(0, 0, 3, 3));
    // Over: source + background × (1 − 128/255).
    const double keep = 127.0 / 255.0;
    // Worked out for (1, 1): red 128 + 40 × 0.498 = 147.9, green 19.9, blue 99.6, and alpha 128 +
    // 127 = 255, so an opaque background stays opaque.
    EXPECT_TRUE(sameColour(pixelOf(out, 1, 1), 128 + redAt(1) * keep, greenAt(1) * keep, 200 * keep,
                           128 + 255 * keep));
    // Where only one of the two images covers a pixel, it comes through exactly: the background at
    // (0, 0), the image at (2, 2). The corner (2, 0) of the joined extent has neither.
    EXPECT_TRUE(sameColour(pixelOf(out, 0, 0), redAt(0), greenAt(0), 200, 255, 0));
    EXPECT_TRUE(sameColour(pixelOf(out, 2, 2), 128, 0, 0, 128, 0));
    EXPECT_EQ(pixelOf(out, 2, 0), 0u);
}

// --- rendering ----------------------------------------------------------------------------------------

TEST(CIContext, RendersWholePixelsOfTheRectangle)
{
    const CIImage input = gridImage(4, 4, {10, 20});
    EXPECT_EQ(input.extent(), QRectF(10, 20, 4, 4));
    // The origin is taken down to whole pixels and the size cut: 3 × 2 pixels from (10, 20).
    const QImage pixels = CIContext().createCGImage(input, QRectF(10.5, 20.5, 3.9, 2.2));
    ASSERT_EQ(pixels.size(), QSize(3, 2));
    EXPECT_EQ(pixels.format(), QImage::Format_ARGB32_Premultiplied);
    // Row 1 of the QImage is the bottom one and shows input pixel (10, 20), the first of the grid.
    // Column 2 of row 0 below shows (12, 21), hence redAt(2) and greenAt(1).
    EXPECT_TRUE(sameColour(pixels.pixel(0, 1), redAt(0), greenAt(0), 200, 255, 0)); // bottom row last
    EXPECT_TRUE(sameColour(pixels.pixel(2, 0), redAt(2), greenAt(1), 200, 255, 0));
    EXPECT_TRUE(CIContext().createCGImage(CIImage(), QRectF(0, 0, 2, 2)).isNull());
    // The width of 0.5 is cut to 0 pixels, so there is nothing to render and the result is null,
    // as it is for a null image.
    EXPECT_TRUE(CIContext().createCGImage(input, QRectF(0, 0, 0.5, 2)).isNull());
}
