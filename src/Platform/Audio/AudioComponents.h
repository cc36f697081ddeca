#pragma once

#include "Platform/Audio/AudioUnit.h"

#include <memory>

namespace platform::audio {

// The processing units this platform has: the varispeed converter, the device output and the generic
// (owner-pulled) output. Every other description is a component the system does not have.
bool componentExists(const ComponentDescription &description);
// A new instance of the first matching component; null when none matches.
std::unique_ptr<AudioUnit> instantiateComponent(const ComponentDescription &description);

} // namespace platform::audio
