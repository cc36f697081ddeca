#pragma once

#include "UI/RKNumberFormatter.h"

// The formatter of the resize sheet's percentage fields.
class RKPercentageFormatter : public RKNumberFormatter {
    Q_OBJECT

public:
    using RKNumberFormatter::RKNumberFormatter;
};
