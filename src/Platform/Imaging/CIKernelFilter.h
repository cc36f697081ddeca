#pragma once

#include "Platform/Imaging/CIColor.h"
#include "Platform/Imaging/CIFilter.h"

#include <QList>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcCIKernelFilter)

namespace platform {

class CIKernelFilter;

// One filter of the parameter tables: its description (keys, defaults, ranges) and how its output is made
// from the kernel templates.
struct CIKernelFilterEntry {
    CIFilterDescription description;
    CIImage (*build)(const CIKernelFilter &filter);
};

// A filter made from one row of the parameter tables. Numbers are held to the row's minimum and maximum
// and fall back to the default when they are not finite.
class CIKernelFilter final : public CIFilter {
public:
    explicit CIKernelFilter(const CIKernelFilterEntry &entry) : CIFilter(entry.description), mEntry(entry) {}

    CIImage input() const { return imageValue(kCIInputImageKey); }
    CIImage image(const QString &key) const { return imageValue(key); }
    double number(const QString &key) const;
    CIVector vector(const QString &key) const { return vectorValue(key); }
    QPointF point(const QString &key) const { return vectorValue(key).pointValue(); }
    // A colour given as a colour or as its string form.
    CIColor color(const QString &key) const;

    // The input, unchanged, after logging that the filter lacks the image it needs under key.
    CIImage inputForMissing(const QString &key) const;

protected:
    CIImage makeOutputImage() const override;

private:
    const CIKernelFilterEntry &mEntry;
};

// The tables, by kernel family.
const QList<CIKernelFilterEntry> &ciColorFilterEntries();
const QList<CIKernelFilterEntry> &ciScreenFilterEntries();
const QList<CIKernelFilterEntry> &ciWarpFilterEntries();
const QList<CIKernelFilterEntry> &ciCellFilterEntries();
const QList<CIKernelFilterEntry> &ciConvolutionFilterEntries();
const QList<CIKernelFilterEntry> &ciRecipeFilterEntries();

// Table helpers: the image input, a position input, an angle input in radians, a plain number input.
CIFilterInputDescription ciInputImage();
CIFilterInputDescription ciCenterInput(double x = 150, double y = 150);
CIFilterInputDescription ciAngleInput(double defaultValue = 0.0, double sliderMin = -3.141592653589793,
                                      double sliderMax = 3.141592653589793);
CIFilterInputDescription ciScalarInput(const QString &key, const QString &type, const QString &displayName,
                                       double defaultValue, double minimum, double sliderMin,
                                       double sliderMax, const QVariant &maximum = {});
CIFilterInputDescription ciColorInput(const QString &key, const CIColor &defaultValue);

// Categories most table filters share.
QStringList ciStillCategories(const QString &kind);

} // namespace platform
