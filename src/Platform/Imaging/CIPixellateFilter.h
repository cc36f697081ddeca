#pragma once

#include "Platform/Imaging/CIFilter.h"

namespace platform {

// "CIPixellate": squares of "inputScale" units (8 by default, below 1 taken as 1) on a grid through
// "inputCenter" ([150 150] by default). Every square takes the colour at its centre, sampled bilinearly:
// for an odd scale on a grid through whole numbers that is the middle pixel's colour, for an even scale the
// mean of the four pixels around the centre. The extent grows to the squares that touch the input.
class CIPixellateFilter final : public CIFilter {
public:
    CIPixellateFilter() : CIFilter(filterDescription()) {}
    static const CIFilterDescription &filterDescription();

protected:
    CIImage makeOutputImage() const override;
};

} // namespace platform
