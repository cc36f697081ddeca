#pragma once

#include "Platform/Imaging/CIFilter.h"

namespace platform {

// "CIBlendWithMask": the mask's luminance (Rec. 709 weights of its premultiplied colour, so a transparent
// mask counts as black) chooses between "inputImage" (white) and "inputBackgroundImage" (black). A missing
// background is transparent, a missing mask black. The extent is the background's joined with the part
// of the image that the mask covers.
class CIBlendWithMaskFilter final : public CIFilter {
public:
    CIBlendWithMaskFilter() : CIFilter(filterDescription()) {}
    static const CIFilterDescription &filterDescription();

protected:
    CIImage makeOutputImage() const override;
};

} // namespace platform
