#include "Platform/Imaging/CIKernelFilter.h"
#include "Platform/Imaging/CIKernels.h"

#include <QPolygonF>
#include <QTransform>

namespace platform {

namespace {

const QString kInputRadius = QStringLiteral("inputRadius");
const QString kInputScale = QStringLiteral("inputScale");
const QString kInputAngle = QStringLiteral("inputAngle");
const QString kInputCount = QStringLiteral("inputCount");
const QString kInputWidth = QStringLiteral("inputWidth");
const QString kInputTexture = QStringLiteral("inputTexture");

constexpr double kTwoPi = 6.283185307179586;

QPointF rotated(QPointF v, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    return {v.x() * c - v.y() * s, v.x() * s + v.y() * c};
}

// A map that moves only what lies within radius of the centre: radial(p − centre, distance / radius)
// answers the source offset from the centre.
template <typename Radial> CIImage radialWarp(const CIKernelFilter &f, double radius, Radial radial)
{
    const QPointF centre = f.point(kCIInputCenterKey);
    const CIImage input = f.input();
    return ciWarpKernel(
        input,
        [centre, radius, radial](QPointF p) {
            const QPointF d = p - centre;
            const double r = std::hypot(d.x(), d.y());
            if (r >= radius)
                return p;
            return centre + radial(d, r / radius);
        },
        input.extent(), radius);
}

CIImage twirl(const CIKernelFilter &f)
{
    const double radius = f.number(kInputRadius);
    const double angle = f.number(kInputAngle);
    if (radius <= 0 || angle == 0)
        return f.input();
    return radialWarp(f, radius, [angle](QPointF d, double t) {
        const double turn = angle * (1 - t) * (1 - t);
        return rotated(d, -turn);
    });
}

CIImage bump(const CIKernelFilter &f)
{
    const double radius = f.number(kInputRadius);
    const double scale = f.number(kInputScale);
    if (radius <= 0 || scale == 0)
        return f.input();
    return radialWarp(f, radius, [scale](QPointF d, double t) {
        const double falloff = (1 - t * t) * (1 - t * t);
        return d * (1 - scale * falloff);
    });
}

CIImage pinch(const CIKernelFilter &f)
{
    const double radius = f.number(kInputRadius);
    const double scale = f.number(kInputScale);
    if (radius <= 0 || scale == 0)
        return f.input();
    const double power = 1.0 / (1.0 + scale);
    return radialWarp(f, radius,
                      [power](QPointF d, double t) { return t > 0 ? d * (std::pow(t, power) / t) : d; });
}

// Outside the circle every pixel takes the colour on the circle's edge in its direction.
CIImage circleSplash(const CIKernelFilter &f)
{
    const double radius = f.number(kInputRadius);
    if (radius <= 0)
        return f.input();
    const QPointF centre = f.point(kCIInputCenterKey);
    const double edge = std::max(0.0, radius - 0.5);
    return ciWarpKernel(
        f.input(),
        [centre, radius, edge](QPointF p) {
            const QPointF d = p - centre;
            const double r = std::hypot(d.x(), d.y());
            return r <= radius ? p : centre + d * (edge / r);
        },
        f.input().extent());
}

// Mirrored wedges of 2π / count about the centre, starting at the angle.
CIImage kaleidoscope(const CIKernelFilter &f)
{
    const CIImage input = f.input();
    const double count = std::max(1.0, std::round(f.number(kInputCount)));
    const double angle = f.number(kInputAngle);
    const QPointF centre = f.point(kCIInputCenterKey);
    const double wedge = kTwoPi / count;
    QRectF extent = input.extent();
    if (!input.isInfinite()) {
        // Every source lies as far from the centre as its pixel does: the disc through the farthest corner.
        double farthest = 0;
        for (const QPointF corner :
             {extent.topLeft(), extent.topRight(), extent.bottomLeft(), extent.bottomRight()})
            farthest = std::max(farthest, std::hypot(corner.x() - centre.x(), corner.y() - centre.y()));
        extent = QRectF(centre.x() - farthest, centre.y() - farthest, 2 * farthest, 2 * farthest);
    }
    return ciWarpKernel(
        input,
        [centre, wedge, angle](QPointF p) {
            const QPointF d = p - centre;
            const double r = std::hypot(d.x(), d.y());
            double local = std::fmod(std::atan2(d.y(), d.x()) - angle, wedge);
            if (local < 0)
                local += wedge;
            if (local > wedge / 2)
                local = wedge - local;
            return centre + QPointF(std::cos(angle + local), std::sin(angle + local)) * r;
        },
        extent);
}

// Tiles of the width, turned by the angle; each tile shows the picture around its own middle, scaled.
CIImage opTile(const CIKernelFilter &f)
{
    const double width = f.number(kInputWidth);
    const double scale = f.number(kInputScale);
    if (width < 1)
        return f.input();
    const double angle = f.number(kInputAngle);
    const QPointF centre = f.point(kCIInputCenterKey);
    return ciWarpKernel(
        f.input(),
        [centre, width, scale, angle](QPointF p) {
            const QPointF q = rotated(p - centre, -angle);
            const QPointF cell(std::floor(q.x() / width), std::floor(q.y() / width));
            const QPointF middle = (cell + QPointF(0.5, 0.5)) * width;
            return centre + rotated(middle + (q - middle) * scale, angle);
        },
        f.input().extent());
}

// The texture, repeated from the centre, pushes each pixel along its luminance slope.
CIImage glass(const CIKernelFilter &f)
{
    const CIImage texture = f.image(kInputTexture);
    if (texture.isNull() || texture.isInfinite())
        return f.inputForMissing(kInputTexture);
    const QRect tile = ciIntegralRect(texture.extent());
    const QImage pixels = texture.render(tile);
    if (pixels.isNull())
        return f.inputForMissing(kInputTexture);
    const int w = pixels.width(), h = pixels.height();
    auto heights = std::make_shared<std::vector<float>>(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            (*heights)[size_t(y) * size_t(w) + size_t(x)] =
                ciLuminance(ciUnpremultiply(pixels.pixel(x, h - 1 - y)));
    const double scale = f.number(kInputScale);
    const QPointF centre = f.point(kCIInputCenterKey);
    auto at = [heights, w, h](qint64 x, qint64 y) {
        const qint64 i = ((x % w) + w) % w, j = ((y % h) + h) % h;
        return (*heights)[size_t(j) * size_t(w) + size_t(i)];
    };
    return ciWarpKernel(
        f.input(),
        [centre, scale, at](QPointF p) {
            const auto x = qint64(std::floor(p.x() - centre.x())), y = qint64(std::floor(p.y() - centre.y()));
            const double sx = (at(x + 1, y) - at(x - 1, y)) / 2, sy = (at(x, y + 1) - at(x, y - 1)) / 2;
            return p + QPointF(sx, sy) * scale;
        },
        f.input().extent(), scale);
}

// The input's extent onto the four corners, projectively.
CIImage perspective(const CIKernelFilter &f)
{
    const CIImage input = f.input();
    if (input.isInfinite())
        return input;
    const QRectF e = input.extent();
    const QPolygonF from{e.bottomLeft(), e.bottomRight(), e.topRight(),
                         e.topLeft()}; // y up: bottom() is highest
    const QPolygonF to{f.point(QStringLiteral("inputTopLeft")), f.point(QStringLiteral("inputTopRight")),
                       f.point(QStringLiteral("inputBottomRight")),
                       f.point(QStringLiteral("inputBottomLeft"))};
    QTransform forward;
    if (!QTransform::quadToQuad(from, to, forward) || !forward.isInvertible())
        return {};
    const QTransform inverse = forward.inverted();
    return ciWarpKernel(
        input, [inverse](QPointF p) { return inverse.map(p); }, to.boundingRect());
}

CIFilterInputDescription radiusInput(double defaultValue, double sliderMax)
{
    return ciScalarInput(kInputRadius, kCIAttributeTypeDistance, QStringLiteral("Radius"), defaultValue, 0.0,
                         0.0, sliderMax);
}

CIFilterInputDescription corner(const char *key, const char *name, double x, double y)
{
    return ciValueInput(QString::fromLatin1(key), kCIClassVector, kCIAttributeTypePosition,
                        QString::fromLatin1(name), QVariant::fromValue(CIVector(x, y)));
}

} // namespace

const QList<CIKernelFilterEntry> &ciWarpFilterEntries()
{
    const QString distortion = QStringLiteral("CICategoryDistortionEffect");
    const QString tile = QStringLiteral("CICategoryTileEffect");
    static const QList<CIKernelFilterEntry> table{
        {{"CITwirlDistortion",
          "Twirl Distortion",
          ciStillCategories(distortion),
          {ciInputImage(), ciCenterInput(), radiusInput(300.0, 500.0),
           ciAngleInput(3.14, -12.566370614359172, 12.566370614359172)}},
         twirl},
        {{"CIBumpDistortion",
          "Bump Distortion",
          ciStillCategories(distortion),
          {ciInputImage(), ciCenterInput(), radiusInput(300.0, 600.0),
           ciScalarInput(kInputScale, kCIAttributeTypeScalar, "Scale", 0.5, -1.0, -1.0, 1.0, 1.0)}},
         bump},
        {{"CIPinchDistortion",
          "Pinch Distortion",
          ciStillCategories(distortion),
          {ciInputImage(), ciCenterInput(), radiusInput(300.0, 1000.0),
           ciScalarInput(kInputScale, kCIAttributeTypeScalar, "Scale", 0.5, 0.0, 0.0, 2.0, 2.0)}},
         pinch},
        {{"CICircleSplashDistortion",
          "Circle Splash Distortion",
          ciStillCategories(distortion),
          {ciInputImage(), ciCenterInput(), radiusInput(150.0, 1000.0)}},
         circleSplash},
        {{"CIKaleidoscope",
          "Kaleidoscope",
          ciStillCategories(tile),
          {ciInputImage(),
           ciScalarInput(kInputCount, kCIAttributeTypeScalar, "Count", 6.0, 1.0, 1.0, 64.0, 256.0),
           ciCenterInput(), ciAngleInput()}},
         kaleidoscope},
        {{"CIOpTile",
          "Op Tile",
          ciStillCategories(tile),
          {ciInputImage(), ciCenterInput(),
           ciScalarInput(kInputScale, kCIAttributeTypeScalar, "Scale", 2.8, 0.0, 0.1, 10.0, 100.0),
           ciAngleInput(),
           ciScalarInput(kInputWidth, kCIAttributeTypeDistance, "Width", 65.0, 0.0, 0.0, 1000.0)}},
         opTile},
        {{"CIGlassDistortion",
          "Glass Distortion",
          ciStillCategories(distortion),
          {ciInputImage(), ciImageInput(kInputTexture, "Texture"), ciCenterInput(),
           ciScalarInput(kInputScale, kCIAttributeTypeDistance, "Scale", 200.0, 0.0, 0.01, 500.0, 2000.0)}},
         glass},
        {{"CIPerspectiveTransform",
          "Perspective Transform",
          ciStillCategories(kCICategoryGeometryAdjustment),
          {ciInputImage(), corner("inputTopLeft", "Top Left", 118, 484),
           corner("inputTopRight", "Top Right", 646, 507),
           corner("inputBottomRight", "Bottom Right", 548, 140),
           corner("inputBottomLeft", "Bottom Left", 155, 153)}},
         perspective},
    };
    return table;
}

} // namespace platform
