#pragma once

#include "Platform/Imaging/CIFilter.h"

namespace platform {

// A filter set up for a picture drawn at scale (a view's zoom): every input its description types as a
// distance is multiplied by the scale and every position scaled about the origin, so that the render of
// the scaled picture looks like the full-size render scaled. Inputs left unset take their scaled default.
void ciScaleFilterInputs(CIFilter &filter, double scale);

} // namespace platform
