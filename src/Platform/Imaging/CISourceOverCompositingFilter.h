#pragma once

#include "Platform/Imaging/CIFilter.h"

namespace platform {

// "CISourceOverCompositing": "inputImage" laid over "inputBackgroundImage" (premultiplied source-over).
// The extent is the union of both; a missing background is transparent.
class CISourceOverCompositingFilter final : public CIFilter {
public:
    CISourceOverCompositingFilter() : CIFilter(filterDescription()) {}
    static const CIFilterDescription &filterDescription();

protected:
    CIImage makeOutputImage() const override;
};

} // namespace platform
