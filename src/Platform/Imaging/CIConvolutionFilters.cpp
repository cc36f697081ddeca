#include "Platform/Imaging/CIKernelFilter.h"
#include "Platform/Imaging/CIKernels.h"

#include <map>

namespace platform {

namespace {

const QString kInputRadius = QStringLiteral("inputRadius");
const QString kInputAngle = QStringLiteral("inputAngle");
const QString kInputAmount = QStringLiteral("inputAmount");
const QString kInputSharpness = QStringLiteral("inputSharpness");
const QString kInputNoiseLevel = QStringLiteral("inputNoiseLevel");
const QString kInputIntensity = QStringLiteral("inputIntensity");

CIImage gaussian(const CIKernelFilter &f)
{
    const double sigma = f.number(kInputRadius);
    return ciSeparableConvolution(f.input(), ciGaussianWeights(sigma), ciGaussianWeights(sigma));
}

CIImage box(const CIKernelFilter &f)
{
    const double radius = f.number(kInputRadius);
    return ciSeparableConvolution(f.input(), ciBoxWeights(radius), ciBoxWeights(radius));
}

// Equal samples every pixel along the line through the pixel at the angle, radius pixels each way; each
// sample splits bilinearly over the four pixels around it, so that the line is one sparse kernel.
CIImage motion(const CIKernelFilter &f)
{
    const double radius = std::min(f.number(kInputRadius), 1000.0);
    const int reach = int(std::lround(radius));
    if (reach < 1)
        return f.input();
    const double angle = f.number(kInputAngle);
    const double dx = std::cos(angle), dy = std::sin(angle);
    std::map<std::pair<int, int>, double> weights;
    for (int k = -reach; k <= reach; ++k) {
        const double x = k * dx, y = k * dy;
        const int ix = int(std::floor(x)), iy = int(std::floor(y));
        const double fx = x - ix, fy = y - iy;
        weights[{ix, iy}] += (1 - fx) * (1 - fy);
        weights[{ix + 1, iy}] += fx * (1 - fy);
        weights[{ix, iy + 1}] += (1 - fx) * fy;
        weights[{ix + 1, iy + 1}] += fx * fy;
    }
    const double total = 2.0 * reach + 1;
    std::vector<CIConvolutionTap> taps;
    qint64 sum = 0;
    size_t heaviest = 0;
    for (const auto &[offset, weight] : weights) {
        const auto w = uint16_t(std::min(65535.0, std::round(weight / total * 65536.0)));
        if (w == 0)
            continue;
        if (!taps.empty() && w > taps[heaviest].weight)
            heaviest = taps.size();
        taps.push_back({offset.first, offset.second, w});
        sum += w;
    }
    // What rounding lost or gained goes on the heaviest tap, so that the kernel keeps the mean.
    taps[heaviest].weight = uint16_t(std::clamp<qint64>(taps[heaviest].weight + (65536 - sum), 0, 65535));
    return ciSparseConvolution(f.input(), std::move(taps));
}

// Samples from the pixel towards the centre over amount percent of its distance from it.
CIImage zoom(const CIKernelFilter &f)
{
    const CIImage input = f.input();
    const double amount = f.number(kInputAmount) / 100.0;
    const QPointF centre = f.point(kCIInputCenterKey);
    double farthest = 4096;
    if (!input.isInfinite()) {
        const QRectF e = input.extent();
        farthest = 0;
        for (const QPointF corner : {e.topLeft(), e.topRight(), e.bottomLeft(), e.bottomRight()})
            farthest = std::max(farthest, std::hypot(corner.x() - centre.x(), corner.y() - centre.y()));
    }
    const double longest = std::abs(amount) * farthest;
    if (longest < 0.5)
        return input;
    const int count = std::clamp(int(std::ceil(longest)) + 1, 2, 64);
    const double step = amount / (count - 1);
    return ciLineSampleKernel(
        input, [centre, step](QPointF p, int k) { return (centre - p) * (step * k); }, count, longest);
}

// The input with its luminance pulled away from a blurred copy's: unsharp masking.
CIImage sharpenLuminance(const CIKernelFilter &f)
{
    const float sharpness = float(f.number(kInputSharpness));
    if (sharpness == 0)
        return f.input();
    const double sigma = f.number(kInputRadius);
    const CIImage blurred =
        ciSeparableConvolution(f.input(), ciGaussianWeights(sigma), ciGaussianWeights(sigma));
    return ciCombineKernel(f.input(), blurred, [sharpness](QRgb p, QRgb q) {
        const CIPixel c = ciUnpremultiply(p);
        const float d = sharpness * (ciLuminance(c) - ciLuminance(ciUnpremultiply(q)));
        return ciPremultiply({c.r + d, c.g + d, c.b + d, c.a});
    });
}

// Where the pixel differs from its blurred neighbourhood by less than the noise level it takes the
// blurred value; elsewhere it is sharpened.
CIImage noiseReduction(const CIKernelFilter &f)
{
    const float noise = float(f.number(kInputNoiseLevel));
    const float sharpness = float(f.number(kInputSharpness));
    if (noise == 0 && sharpness == 0)
        return f.input();
    const CIImage blurred = ciSeparableConvolution(f.input(), ciGaussianWeights(1.0), ciGaussianWeights(1.0));
    return ciCombineKernel(f.input(), blurred, [noise, sharpness](QRgb p, QRgb q) {
        const CIPixel c = ciUnpremultiply(p);
        const CIPixel b = ciUnpremultiply(q);
        const float d = std::abs(ciLuminance(c) - ciLuminance(b));
        const float keep = noise > 0 ? std::clamp(d / noise, 0.0f, 1.0f) : 1.0f;
        auto channel = [&](float cv, float bv) { return bv + (cv + sharpness * (cv - bv) - bv) * keep; };
        return ciPremultiply({channel(c.r, b.r), channel(c.g, b.g), channel(c.b, b.b), c.a});
    });
}

CIImage edges(const CIKernelFilter &f)
{
    const float intensity = float(f.number(kInputIntensity));
    return ciNeighbourhoodKernel(f.input(), [intensity](const CIPixel *n) {
        auto magnitude = [&](float CIPixel::*channel) {
            const float gx = (n[2].*channel + 2 * n[5].*channel + n[8].*channel) -
                             (n[0].*channel + 2 * n[3].*channel + n[6].*channel);
            const float gy = (n[0].*channel + 2 * n[1].*channel + n[2].*channel) -
                             (n[6].*channel + 2 * n[7].*channel + n[8].*channel);
            return intensity * std::sqrt(gx * gx + gy * gy) / 4;
        };
        if (n[4].a == 0)
            return QRgb(0);
        return ciPremultiply(
            {magnitude(&CIPixel::r), magnitude(&CIPixel::g), magnitude(&CIPixel::b), n[4].a});
    });
}

CIFilterInputDescription radiusInput(double defaultValue, double sliderMin, double sliderMax)
{
    return ciScalarInput(kInputRadius, kCIAttributeTypeDistance, QStringLiteral("Radius"), defaultValue, 0.0,
                         sliderMin, sliderMax, 2000.0);
}

} // namespace

const QList<CIKernelFilterEntry> &ciConvolutionFilterEntries()
{
    const QString blur = QStringLiteral("CICategoryBlur");
    const QString sharpen = QStringLiteral("CICategorySharpen");
    static const QList<CIKernelFilterEntry> table{
        {{"CIGaussianBlur",
          "Gaussian Blur",
          ciStillCategories(blur),
          {ciInputImage(), radiusInput(10.0, 0.0, 100.0)}},
         gaussian},
        {{"CIBoxBlur", "Box Blur", ciStillCategories(blur), {ciInputImage(), radiusInput(10.0, 1.0, 100.0)}},
         box},
        {{"CIMotionBlur",
          "Motion Blur",
          ciStillCategories(blur),
          {ciInputImage(), radiusInput(20.0, 0.0, 100.0), ciAngleInput()}},
         motion},
        {{"CIZoomBlur",
          "Zoom Blur",
          ciStillCategories(blur),
          {ciInputImage(), ciCenterInput(),
           ciScalarInput(kInputAmount, kCIAttributeTypeDistance, "Amount", 20.0, 0.0, 0.0, 200.0, 400.0)}},
         zoom},
        {{"CISharpenLuminance",
          "Sharpen Luminance",
          ciStillCategories(sharpen),
          {ciInputImage(),
           ciScalarInput(kInputSharpness, kCIAttributeTypeScalar, "Sharpness", 0.4, 0.0, 0.0, 2.0),
           radiusInput(1.69, 0.0, 20.0)}},
         sharpenLuminance},
        {{"CINoiseReduction",
          "Noise Reduction",
          ciStillCategories(QStringLiteral("CICategoryNoiseReduction")),
          {ciInputImage(),
           ciScalarInput(kInputNoiseLevel, kCIAttributeTypeScalar, "Noise Level", 0.02, 0.0, 0.0, 0.1),
           ciScalarInput(kInputSharpness, kCIAttributeTypeScalar, "Sharpness", 0.4, 0.0, 0.0, 2.0)}},
         noiseReduction},
        {{"CIEdges",
          "Edges",
          ciStillCategories(kCICategoryStylize),
          {ciInputImage(),
           ciScalarInput(kInputIntensity, kCIAttributeTypeScalar, "Intensity", 1.0, 0.0, 0.0, 10.0)}},
         edges},
    };
    return table;
}

} // namespace platform
