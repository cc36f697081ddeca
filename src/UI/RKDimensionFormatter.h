#pragma once

#include "UI/RKNumberFormatter.h"

// The formatter of the resize sheet's dimension fields.
class RKDimensionFormatter : public RKNumberFormatter {
    Q_OBJECT

public:
    using RKNumberFormatter::RKNumberFormatter;
};
