#pragma once

#include "Platform/Graphics/BezierPath.h"

#include <QVariantMap>
#include <array>
#include <cstdint>
#include <memory>

// The dash pattern of an arrow's shaft: up to eight lengths, alternately drawn and skipped, normally in
// multiples of the line width of the path it is applied to. No lengths means a solid line.
class DKLineDash {
public:
    static constexpr int kMaxCount = 8;

    // Pattern 5, 5.
    DKLineDash();
    DKLineDash(const double *pattern, int64_t count);
    static std::shared_ptr<DKLineDash> dashWithPattern(const double *pattern, int64_t count);

    // A negative count keeps no lengths; more than eight keeps the first eight.
    void setDashPattern(const double *pattern, int64_t count);
    // The lengths in use.
    QList<double> pattern() const;
    uint64_t count() const { return m_count; }
    double length() const;
    double phase() const { return m_phase; }
    // Clamped to 0 … length.
    void setPhase(double phase);
    bool scalesToLineWidth() const { return m_scaleToLineWidth; }
    void setScalesToLineWidth(bool scale) { m_scaleToLineWidth = scale; }

    // Gives the path this dash, scaled by the path's line width when scaling is on; the phase is not scaled.
    void applyToPath(platform::BezierPath &path) const;
    void applyToPath(platform::BezierPath &path, double phase) const;

    std::shared_ptr<DKLineDash> copy() const;

    // The archived form: "pattern" (the lengths in use), "phase", "count" and "scale_to_width".
    QVariantMap encodeWithCoder() const;
    // A count that is negative or above eight reads as eight; missing lengths read as 0.
    static std::shared_ptr<DKLineDash> dashWithCoder(const QVariantMap &coder);

private:
    std::array<double, kMaxCount> m_pattern{};
    double m_phase = 0.0;
    uint64_t m_count = 0;
    bool m_scaleToLineWidth = true;
};
