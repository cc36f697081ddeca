#include "Engine/DrawableObjects/Arrows/DKLineDash.h"

#include <QVariantList>
#include <algorithm>

namespace {
const QString kPatternCoderKey = QStringLiteral("pattern");
const QString kPhaseCoderKey = QStringLiteral("phase");
const QString kCountCoderKey = QStringLiteral("count");
const QString kScaleCoderKey = QStringLiteral("scale_to_width");
} // namespace

DKLineDash::DKLineDash()
{
    const double pattern[] = {5.0, 5.0};
    setDashPattern(pattern, 2);
}

DKLineDash::DKLineDash(const double *pattern, int64_t count)
{
    setDashPattern(pattern, count);
}

std::shared_ptr<DKLineDash> DKLineDash::dashWithPattern(const double *pattern, int64_t count)
{
    return std::make_shared<DKLineDash>(pattern, count);
}

void DKLineDash::setDashPattern(const double *pattern, int64_t count)
{
    if (count < 0 || !pattern) {
        m_count = 0;
        return;
    }
    m_count = uint64_t(std::min<int64_t>(count, kMaxCount));
    std::copy(pattern, pattern + m_count, m_pattern.begin());
}

QList<double> DKLineDash::pattern() const
{
    return QList<double>(m_pattern.begin(), m_pattern.begin() + m_count);
}

double DKLineDash::length() const
{
    double sum = 0.0;
    for (uint64_t i = 0; i < m_count; ++i)
        sum += m_pattern[i];
    return sum;
}

void DKLineDash::setPhase(double phase)
{
    m_phase = std::clamp(phase, 0.0, std::max(0.0, length()));
}

void DKLineDash::applyToPath(platform::BezierPath &path) const
{
    applyToPath(path, m_phase);
}

void DKLineDash::applyToPath(platform::BezierPath &path, double phase) const
{
    QList<double> lengths = pattern();
    if (m_scaleToLineWidth) {
        const double width = path.lineWidth();
        for (double &length : lengths)
            length *= width;
    }
    path.setLineDash(lengths, phase);
}

std::shared_ptr<DKLineDash> DKLineDash::copy() const
{
    auto dash = std::make_shared<DKLineDash>();
    dash->setDashPattern(m_pattern.data(), int64_t(m_count));
    dash->setScalesToLineWidth(m_scaleToLineWidth);
    dash->setPhase(m_phase);
    return dash;
}

QVariantMap DKLineDash::encodeWithCoder() const
{
    QVariantList lengths;
    for (double length : pattern())
        lengths.append(length);
    return {{kPatternCoderKey, lengths},
            {kPhaseCoderKey, double(float(m_phase))},
            {kCountCoderKey, int(m_count)},
            {kScaleCoderKey, m_scaleToLineWidth}};
}

std::shared_ptr<DKLineDash> DKLineDash::dashWithCoder(const QVariantMap &coder)
{
    int count = coder.value(kCountCoderKey).toInt();
    if (count < 0 || count > kMaxCount)
        count = kMaxCount;
    const QVariantList stored = coder.value(kPatternCoderKey).toList();
    std::array<double, kMaxCount> lengths{};
    for (int i = 0; i < count && i < stored.size(); ++i)
        lengths[size_t(i)] = stored.at(i).toDouble();
    auto dash = std::make_shared<DKLineDash>(lengths.data(), count);
    dash->setScalesToLineWidth(coder.value(kScaleCoderKey).toBool());
    dash->setPhase(coder.value(kPhaseCoderKey).toDouble());
    return dash;
}
