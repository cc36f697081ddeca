#pragma once

#include "Platform/Imaging/CIFilter.h"

namespace platform {

// "CICrop": the image cut to "inputRectangle" (x, y, width, height; the infinite rectangle by default).
// The extent is the intersection; pixels whose centres lie in the rectangle are kept. An infinite image
// cropped to a finite rectangle becomes finite.
class CICropFilter final : public CIFilter {
public:
    CICropFilter() : CIFilter(filterDescription()) {}
    static const CIFilterDescription &filterDescription();

protected:
    CIImage makeOutputImage() const override;
};

} // namespace platform
