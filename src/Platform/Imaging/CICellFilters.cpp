#include "Platform/Imaging/CIKernelFilter.h"
#include "Platform/Imaging/CIKernels.h"

namespace platform {

namespace {

const QString kInputRadius = QStringLiteral("inputRadius");

constexpr double kSqrt3 = 1.7320508075688772;

// Hexagons whose centres lie scale apart along x: the nearer of the two rectangular lattices that
// together make the hexagonal one.
CIImage hexagonal(const CIKernelFilter &f)
{
    const double scale = std::max(1.0, f.number(kCIInputScaleKey));
    const QPointF centre = f.point(kCIInputCenterKey);
    const double w = scale, h = scale * kSqrt3;
    return ciCellKernel(
        f.input(),
        [centre, w, h](QPointF p) {
            const QPointF d = p - centre;
            const QPointF a(std::round(d.x() / w) * w, std::round(d.y() / h) * h);
            const QPointF b(std::round(d.x() / w - 0.5) * w + w / 2, std::round(d.y() / h - 0.5) * h + h / 2);
            const QPointF da = d - a, db = d - b;
            return centre + (QPointF::dotProduct(da, da) <= QPointF::dotProduct(db, db) ? a : b);
        },
        [](QRgb colour, QPointF, QPointF) { return colour; }, scale);
}

// The point of each cell of a grid of the radius, at a place of its own within the cell.
struct Jitter {
    QPointF centre;
    double size;

    QPointF pointOf(qint64 i, qint64 j) const
    {
        return centre + QPointF((double(i) + ciCellRandom(i, j, 1)) * size,
                                (double(j) + ciCellRandom(i, j, 2)) * size);
    }
    // The nearest point to p of the cells around it.
    QPointF nearest(QPointF p) const
    {
        const auto ci = qint64(std::floor((p.x() - centre.x()) / size));
        const auto cj = qint64(std::floor((p.y() - centre.y()) / size));
        QPointF best;
        double bestDistance = HUGE_VAL;
        for (qint64 j = cj - 1; j <= cj + 1; ++j)
            for (qint64 i = ci - 1; i <= ci + 1; ++i) {
                const QPointF q = pointOf(i, j);
                const QPointF d = q - p;
                const double distance = QPointF::dotProduct(d, d);
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = q;
                }
            }
        return best;
    }
};

CIImage crystallize(const CIKernelFilter &f)
{
    const Jitter jitter{f.point(kCIInputCenterKey), std::max(1.0, f.number(kInputRadius))};
    return ciCellKernel(
        f.input(), [jitter](QPointF p) { return jitter.nearest(p); },
        [](QRgb colour, QPointF, QPointF) { return colour; }, 2 * jitter.size);
}

// Round dots of the nearest point's colour on white paper.
CIImage pointillize(const CIKernelFilter &f)
{
    const Jitter jitter{f.point(kCIInputCenterKey), std::max(1.0, f.number(kInputRadius))};
    const double dot = jitter.size * 0.6;
    return ciCellKernel(
        f.input(), [jitter](QPointF p) { return jitter.nearest(p); },
        [dot](QRgb colour, QPointF point, QPointF p) {
            const double r = std::hypot(p.x() - point.x(), p.y() - point.y());
            const auto inside = uint(std::clamp(dot - r + 0.5, 0.0, 1.0) * 256);
            return ciInterpolate(0xffffffffu, colour, inside);
        },
        2 * jitter.size);
}

CIFilterInputDescription radiusInput()
{
    return ciScalarInput(kInputRadius, kCIAttributeTypeDistance, QStringLiteral("Radius"), 20.0, 1.0, 1.0,
                         100.0, 1000.0);
}

} // namespace

const QList<CIKernelFilterEntry> &ciCellFilterEntries()
{
    static const QList<CIKernelFilterEntry> table{
        {{"CIHexagonalPixellate",
          "Hexagonal Pixellate",
          ciStillCategories(kCICategoryStylize),
          {ciInputImage(), ciCenterInput(),
           ciScalarInput(kCIInputScaleKey, kCIAttributeTypeDistance, "Scale", 8.0, 1.0, 1.0, 100.0, 1000.0)}},
         hexagonal},
        {{"CIPointillize",
          "Pointillize",
          ciStillCategories(kCICategoryStylize),
          {ciInputImage(), radiusInput(), ciCenterInput()}},
         pointillize},
        {{"CICrystallize",
          "Crystallize",
          ciStillCategories(kCICategoryStylize),
          {ciInputImage(), radiusInput(), ciCenterInput()}},
         crystallize},
    };
    return table;
}

} // namespace platform
