#pragma once

#include "Platform/Imaging/CIFilter.h"

namespace platform {

// "CIAffineTransform": the image mapped by "inputTransform" (a QTransform, identity by default). The
// extent is the bounds of the mapped extent; each pixel takes the bilinear sample of the input at the
// point that maps onto its centre, transparent beyond the input's extent. Whole-pixel translations move
// the pixels unchanged.
class CIAffineTransformFilter final : public CIFilter {
public:
    CIAffineTransformFilter() : CIFilter(filterDescription()) {}
    static const CIFilterDescription &filterDescription();

protected:
    CIImage makeOutputImage() const override;
};

} // namespace platform
